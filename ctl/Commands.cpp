#include "ctl/Commands.h"

#include <set>
#include <string>
#include <string_view>

#include "at/TMotoATMode.h"
#include "ctl/KeyNames.h"
#include "p2k/TMotoP2KMode.h"

namespace dialdeck::ctl {

namespace {

void progress(Console console, std::string_view text) {
    console.err << "dialdeckctl: " << text << '\n';
}

void printDevice(Console console, std::string_view kind, const usb::TUSBDevise& device) {
    console.out << kind << '\t' << device.Id << '\t' << device.DevicePath << '\t'
                << device.DeviceDesc << '\n';
}

std::string seconds(std::uint32_t ms) {
    std::string text = std::to_string(ms / 1000);
    if (const std::uint32_t rest = ms % 1000; rest != 0) {
        std::string fraction = std::to_string(1000 + rest).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += '.' + fraction;
    }
    return text + " s";
}

std::set<std::string> p2kIds(p2k::TMotoP2KMode& link) {
    std::set<std::string> ids;
    for (int i = 0; i < link.DeviseList().Count(); ++i) {
        ids.insert(link.DeviseList().GetItem(i)->ModemInfo().Id);
    }
    return ids;
}

// The phones in P2K mode that were not listed before.
std::vector<usb::TUSBDevise> newPhones(p2k::TMotoP2KMode& link,
                                       const std::set<std::string>& before) {
    std::vector<usb::TUSBDevise> phones;
    for (int i = 0; i < link.DeviseList().Count(); ++i) {
        const usb::TUSBDevise& info = link.DeviseList().GetItem(i)->ModemInfo();
        if (!before.contains(info.Id)) phones.push_back(info);
    }
    return phones;
}

}  // namespace

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                result += "\\\\";
                continue;
            case '\n':
                result += "\\n";
                continue;
            case '\t':
                result += "\\t";
                continue;
            case '\r':
                result += "\\r";
                continue;
            default:
                break;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            result += c;
        } else {
            result += "\\x";
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
        }
    }
    return result;
}

std::string singleQuoted(std::string_view text) {
    return '\'' + escaped(text) + '\'';
}

int listPhones(usb::Host& host, Console console) {
    p2k::TMotoP2KMode phones(host);
    at::TMotoATMode modems(host);
    const int p2kCount = phones.DeviseList().Count();
    const int modemCount = modems.DeviseList().Count();
    for (int i = 0; i < p2kCount; ++i) {
        printDevice(console, "p2k", phones.DeviseList().GetItem(i)->ModemInfo());
    }
    for (int i = 0; i < modemCount; ++i) {
        printDevice(console, "modem", modems.DeviseList().GetItem(i)->ModemInfo());
    }
    if (p2kCount == 0 && modemCount == 0) {
        progress(console, "no phone found");
        return kExitFailure;
    }
    if (p2kCount == 0) {
        progress(console, "no phone in P2K mode; 'dialdeckctl switch' switches the modem");
    }
    return kExitOk;
}

int switchToP2K(usb::Host& host, const WaitFunction& wait, std::uint32_t timeoutMs,
                Console console) {
    p2k::TMotoP2KMode phones(host);
    at::TMotoATMode modems(host);
    const std::set<std::string> before = p2kIds(phones);

    const std::int32_t modemCount = modems.DeviseList().Count();
    if (modemCount == 0) {
        if (before.empty()) {
            progress(console, "no phone found: no modem to switch and no phone in P2K mode");
            return kExitFailure;
        }
        progress(console, "no modem found; a phone is in P2K mode already");
        for (int i = 0; i < phones.DeviseList().Count(); ++i) {
            printDevice(console, "p2k", phones.DeviseList().GetItem(i)->ModemInfo());
        }
        return kExitOk;
    }

    std::size_t switched = 0;
    for (std::int32_t i = 0; i < modemCount; ++i) {
        at::TMotoATModemItem* modem = modems.DeviseList().GetItem(i);
        const std::string& path = modem->ModemInfo().DevicePath;
        if (!modem->Open()) {
            progress(console, "could not open the modem at " + path);
            continue;
        }
        progress(console, "sending AT+Mode=8 to the modem at " + path);
        if (!modem->SwitchMode(at::kModeP2K)) {
            progress(console, "the modem at " + path + " did not take AT+Mode=8");
            continue;
        }
        ++switched;
    }
    if (switched == 0) {
        progress(console, "no modem could be switched");
        return kExitFailure;
    }

    progress(console, "waiting up to " + seconds(timeoutMs) + " for the phone in P2K mode");
    usb::Clock& clock = host.clock();
    const std::uint32_t start = clock.tickCount();
    std::vector<usb::TUSBDevise> arrived;
    for (;;) {
        host.dispatchNotices();
        arrived = newPhones(phones, before);
        if (arrived.size() >= switched) break;
        const std::uint32_t elapsed = clock.tickCount() - start;  // wraps with the clock
        if (elapsed >= timeoutMs) break;
        wait(timeoutMs - elapsed);
    }

    for (const usb::TUSBDevise& phone : arrived) printDevice(console, "p2k", phone);
    if (arrived.size() >= switched) {
        progress(console,
                 arrived.size() == 1 ? "the phone is in P2K mode" : "the phones are in P2K mode");
        return kExitOk;
    }
    if (arrived.empty()) {
        progress(console,
                 "time ran out: no phone came back in P2K mode within " + seconds(timeoutMs));
    } else {
        progress(console, "time ran out: " + std::to_string(arrived.size()) + " of " +
                              std::to_string(switched) + " phones came back in P2K mode within " +
                              seconds(timeoutMs));
    }
    return kExitFailure;
}

p2k::TMotoP2KModemItem* openFirstPhone(p2k::TMotoP2KMode& phones, Console console) {
    p2k::TMotoP2KModemItem* phone = phones.DeviseList().GetItem(0);
    if (phone == nullptr) {
        progress(console, "no phone in P2K mode found");
        return nullptr;
    }
    if (!phone->Open()) {
        progress(console, "could not open the phone");
        return nullptr;
    }
    return phone;
}

int pressKeys(usb::Host& host, const std::vector<std::string>& keyNames, Console console) {
    std::vector<phonekeys::KeyIndex> keys;
    for (const std::string& name : keyNames) {
        const auto key = findPhoneKey(name);
        if (!key) {
            progress(console, "unknown key " + singleQuoted(name) + "; the keys are " +
                                  phoneKeyNameSummary());
            return kExitUsage;
        }
        keys.push_back(*key);
    }

    p2k::TMotoP2KMode phones(host);
    p2k::TMotoP2KModemItem* phone = openFirstPhone(phones, console);
    if (phone == nullptr) return kExitFailure;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!phone->PressKey(keys[i])) {
            progress(console, "the phone did not take key " + singleQuoted(keyNames[i]));
            return kExitFailure;
        }
        console.out << "pressed " << keyNames[i] << '\n';
        // Nobody reads any more (| head): the rest is not pressed, as if the write had ended us.
        if (!console.out) return kExitFailure;
    }
    return kExitOk;
}

}  // namespace dialdeck::ctl
