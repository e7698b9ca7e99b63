/*
 * Runs the list, switch and press commands on a PhoneSession and turns their outcome into an exit
 * code. Results go to out and messages to err, and device strings pass through escaped() or
 * singleQuoted() before they are printed. Order matters in two places: switchToP2K records the
 * phone ids present before it sends anything, so that the wait can tell new phones from old ones,
 * and pressKeys resolves the whole list of names before openPhone and the first press.
 */
#include "ctl/Commands.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "ctl/DebugLog.h"
#include "ctl/KeyNames.h"
#include "utf8/Utf8.h"

namespace dialdeck::ctl {

namespace {

void progress(Console console, std::string_view text) {
    console.err << "dialdeckctl: " << text << '\n';
}

// Both list and switch print through here, so a phone has the same four columns in either
// command's results.
void printDevice(Console console, std::string_view kind, const usb::TUSBDevise& device) {
    // The strings come from the device and the system: a TAB would break the columns and an
    // escape sequence would reach the terminal.
    console.out << kind << '\t' << escaped(device.Id) << '\t' << escaped(device.DevicePath) << '\t'
                << escaped(device.DeviceDesc) << '\n';
}

// 1500 gives "1.5 s", 1050 gives "1.05 s" and 15000 gives "15 s".
std::string seconds(std::uint32_t ms) {
    std::string text = std::to_string(ms / 1000);
    if (const std::uint32_t rest = ms % 1000; rest != 0) {
        // Adding 1000 and dropping the leading 1 keeps the zeros in front: 50 becomes "1050", then
        // "050", then "05". The trimming loop stops before the string is empty because a rest
        // other than 0 has a nonzero digit.
        std::string fraction = std::to_string(1000 + rest).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += '.' + fraction;
    }
    return text + " s";
}

constexpr char kHex[] = "0123456789abcdef";
// Whether a backslash before `rest` would read as one of escaped()'s escapes: \xHH, \uHHHH, or
// the quote. (Controls are \xHH too, never \n or \t, which paths hold: C:\new, \\?\root#.)
bool readsAsEscape(std::string_view rest, char quote) {
    // `rest` still holds the letter x or u at index 0, so it must be longer than the digit count.
    // Callers must not pass an empty `rest`, since front() is read below.
    const auto hexDigits = [&](std::size_t count) {
        return rest.size() > count &&
               std::all_of(
                   rest.begin() + 1, rest.begin() + 1 + static_cast<std::ptrdiff_t>(count),
                   [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    };
    if (rest.front() == 'x') return hexDigits(2);
    if (rest.front() == 'u') return hexDigits(4);
    return quote != '\0' && rest.front() == quote;
}

// The byte is unsigned so that the shift yields an index from 0 to 15: 0x1b gives 1 and b, written
// \x1b.
void appendHexByte(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// A code point that changes how a terminal shows the text around it (C1 controls, the line and
// paragraph separators, the marks that turn the direction of text, the byte order mark), or one
// that a terminal shows as nothing at all.
bool misleadsTerminal(char32_t code) {
    return (code >= 0x80 && code < 0xA0) || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0xFEFF;
}

// "the phones are: p2k ID, modem ID" as list names them, or "no phone is present".
std::string presentIds(session::PhoneSession& phones) {
    // One string collects both kinds, so the comma also falls correctly between the last phone and
    // the first modem.
    std::string ids;
    for (const usb::TUSBDevise& phone : phones.presentPhones())
        ids += (ids.empty() ? "" : ", ") + std::string("p2k ") + singleQuoted(phone.Id);
    for (const usb::TUSBDevise& modem : phones.presentModems())
        ids += (ids.empty() ? "" : ", ") + std::string("modem ") + singleQuoted(modem.Id);
    return ids.empty() ? "no phone is present" : "the phones are: " + ids;
}

}  // namespace

std::string escaped(std::string_view text, char quote) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // A whole UTF-8 character prints as itself; a byte that begins none is escaped.
            const utf8::CodePoint character = utf8::decodeAt(text, at);
            // Only one byte is skipped, so decoding starts again at the very next one and a valid
            // character after a stray byte survives.
            if (character.length == 0) {
                appendHexByte(result, byte);
                ++at;
            } else if (misleadsTerminal(character.code)) {
                result += "\\u";
                // Takes the four digits from the highest down: 0x202E gives 2, 0, 2, e.
                for (int shift = 12; shift >= 0; shift -= 4) {
                    result += kHex[(character.code >> shift) & 0xF];
                }
                at += character.length;
            } else {
                result += text.substr(at, character.length);
                at += character.length;
            }
            continue;
        }
        ++at;
        if (c == '\\') {
            // Written as itself unless it would begin an escape: a Windows path (C:\Users,
            // \\?\usb#...) stays as it is, and the text still reads back one way only.
            const bool beginsEscape =
                at < text.size() ? readsAsEscape(text.substr(at), quote) : quote != '\0';
            result += beginsEscape ? "\\x5c" : "\\";
        } else if (quote != '\0' && c == quote) {
            result += '\\';
            result += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            result += c;
        } else {
            appendHexByte(result, byte);
        }
    }
    return result;
}

std::string singleQuoted(std::string_view text) {
    return '\'' + escaped(text, '\'') + '\'';
}

void applySessionOptions(session::PhoneSession& phones, const SessionOptions& options,
                         Console console) {
    phones.choosePhone(options.phoneId);
    if (options.verbose) {
        // The sink keeps its own copy of Console, but that holds references: the streams must
        // outlive the sink.
        phones.setDebugSink([console](const session::DebugReport& report) {
            console.err << debugLogLine(report) << '\n';
        });
    }
}

int listPhones(session::PhoneSession& phones, Console console) {
    // Both lists are read once, so the lines printed and the exit code rest on the same devices.
    const std::vector<usb::TUSBDevise> p2k = phones.presentPhones();
    const std::vector<usb::TUSBDevise> modems = phones.presentModems();
    for (const usb::TUSBDevise& phone : p2k) printDevice(console, "p2k", phone);
    for (const usb::TUSBDevise& modem : modems) printDevice(console, "modem", modem);
    if (p2k.empty() && modems.empty()) {
        progress(console, "no phone found");
        return kExitFailure;
    }
    // A modem alone still counts as success for list; the hint goes to err and leaves the results
    // unchanged.
    if (p2k.empty()) {
        progress(console, "no phone in P2K mode; 'dialdeckctl switch' switches the modem");
    }
    return kExitOk;
}

int switchToP2K(session::PhoneSession& phones, const WaitFunction& wait, std::uint32_t timeoutMs,
                Console console) {
    const std::set<std::string> before = phones.phoneIds();
    const std::string& chosen = phones.chosenPhone();
    // A chosen id ends the command early in two cases: already in P2K mode is success, and no
    // modem with that id is failure. Otherwise its modem is there to be switched.
    if (!chosen.empty()) {
        if (before.contains(chosen)) {
            progress(console, "the phone " + singleQuoted(chosen) + " is in P2K mode already");
            return kExitOk;
        }
        const auto modems = phones.presentModems();
        if (std::none_of(modems.begin(), modems.end(),
                         [&](const usb::TUSBDevise& modem) { return modem.Id == chosen; })) {
            progress(console,
                     "no phone with the id " + singleQuoted(chosen) + "; " + presentIds(phones));
            return kExitFailure;
        }
    }
    if (phones.presentModems().empty()) {
        if (before.empty()) {
            progress(console, "no phone found: no modem to switch and no phone in P2K mode");
            return kExitFailure;
        }
        progress(console, "no modem found; a phone is in P2K mode already");
        // Nothing was sent, but the phones are printed as after a real switch, so a reader of out
        // gets its "p2k" lines either way.
        for (const usb::TUSBDevise& phone : phones.presentPhones()) {
            printDevice(console, "p2k", phone);
        }
        return kExitOk;
    }

    // The callback only reports progress. The returned count decides how many phones to wait for,
    // and the chosen id is handed on with it.
    const std::size_t switched = phones.serveModemArrival(
        [console](const usb::TUSBDevise& modem, session::SwitchOutcome outcome) {
            const std::string path = escaped(modem.DevicePath);
            switch (outcome) {
                case session::SwitchOutcome::NotOpened:
                    progress(console, "could not open the modem at " + path);
                    break;
                case session::SwitchOutcome::Sending:
                    progress(console, "sending AT+Mode=8 to the modem at " + path);
                    break;
                // Silent, because the Sending message has already announced this modem and the
                // phone's arrival is reported later.
                case session::SwitchOutcome::Sent:
                    break;
                case session::SwitchOutcome::NotTaken:
                    progress(console, "the modem at " + path + " did not take AT+Mode=8");
                    break;
            }
        },
        chosen);
    if (switched == 0) {
        progress(console, "no modem could be switched");
        return kExitFailure;
    }

    progress(console, "waiting up to " + seconds(timeoutMs) + " for the phone in P2K mode");
    // `before` must be the set taken before the switch; a phone that was in P2K mode all along
    // would otherwise pass for an arrival.
    const std::vector<usb::TUSBDevise> arrived =
        phones.awaitNewPhones(before, switched, wait, timeoutMs);

    // Printed before the count is judged, so phones that did arrive are listed even when the
    // command fails. With 2 modems switched and 1 phone back, that phone is printed, err says "1
    // of 2" and the result is kExitFailure.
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

bool openPhone(session::PhoneSession& phones, Console console) {
    // Having no phone to use and having one that does not open get separate messages; with a
    // chosen id the first also names the phones that are present.
    if (phones.phoneInUse() == nullptr) {
        progress(console, phones.chosenPhone().empty()
                              ? std::string("no phone in P2K mode found")
                              : "no phone in P2K mode with the id " +
                                    singleQuoted(phones.chosenPhone()) + "; " + presentIds(phones));
        return false;
    }
    if (!phones.openPhone()) {
        progress(console, "could not open the phone");
        return false;
    }
    return true;
}

int pressKeys(session::PhoneSession& phones, const std::vector<std::string>& keyNames,
              Console console) {
    // Runs parallel to keyNames: keys[i] comes from keyNames[i], which the press loop needs to
    // name the key in its messages.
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

    if (!openPhone(phones, console)) return kExitFailure;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Keys pressed before a failure stay pressed and have been reported on out, so the output
        // shows how far the run got.
        if (!phones.press(keys[i])) {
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
