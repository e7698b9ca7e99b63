#include "ctl/Program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>

#include "ctl/KeyNames.h"
#include "host/sim/Clocks.h"
#include "host/sim/PhoneEvent.h"
#include "host/sim/VirtualBus.h"

namespace dialdeck::ctl {

namespace {

constexpr double kLongestTimeoutSeconds = 24 * 60 * 60;

// Seconds as a plain decimal number ("15", "2.5"), within a day.
std::optional<std::uint32_t> ParseSeconds(std::string_view text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || last != end || !std::isfinite(seconds) ||
        seconds < 0 || seconds > kLongestTimeoutSeconds) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::lround(seconds * 1000));
}

std::optional<Command> CommandNamed(std::string_view name) {
    if (name == "list") return Command::List;
    if (name == "switch") return Command::Switch;
    if (name == "press") return Command::Press;
    if (name == "help") return Command::Help;
    return std::nullopt;
}

}  // namespace

std::variant<Invocation, UsageError> ParseArguments(const std::vector<std::string>& args) {
    Invocation invocation;
    bool help = false;
    std::optional<std::string> command;
    std::optional<std::string> timeoutText;
    std::vector<std::string> operands;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--virtual") {
            invocation.virtualBus = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--timeout") {
            if (i + 1 == args.size()) return UsageError{"--timeout needs a number of seconds"};
            timeoutText = args[++i];
        } else if (arg.starts_with("--timeout=")) {
            timeoutText = arg.substr(std::string_view("--timeout=").size());
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError{"unknown option '" + arg + "'"};
        } else if (!command) {
            command = arg;
        } else {
            operands.push_back(arg);
        }
    }

    if (help) return invocation;  // Command::Help, whatever else was given
    if (!command) return UsageError{"no command given"};
    const auto named = CommandNamed(*command);
    if (!named) return UsageError{"unknown command '" + *command + "'"};
    invocation.command = *named;

    if (timeoutText) {
        if (invocation.command != Command::Switch) {
            return UsageError{"--timeout goes with switch only"};
        }
        const auto ms = ParseSeconds(*timeoutText);
        if (!ms)
            return UsageError{"--timeout wants seconds from 0 to 86400, not '" + *timeoutText +
                              "'"};
        invocation.timeoutMs = *ms;
    }
    if (invocation.command == Command::Press) {
        if (operands.empty()) return UsageError{"press needs at least one key name"};
        invocation.keys = std::move(operands);
    } else if (!operands.empty()) {
        return UsageError{"unexpected argument '" + operands.front() + "'"};
    }
    return invocation;
}

std::string HelpText() {
    return "Usage: dialdeckctl [--virtual] COMMAND [ARGUMENTS]\n"
           "\n"
           "Works a Motorola P2K phone on the USB cable from the command line.\n"
           "\n"
           "Commands:\n"
           "  list                      the phones in P2K mode and the phones in modem mode:\n"
           "                            kind (p2k, modem), DevInst, path, description\n"
           "  switch [--timeout SECONDS]\n"
           "                            send AT+Mode=8 to every phone in modem mode and wait\n"
           "                            (15 s unless told) until it is back in P2K mode\n"
           "  press KEY...              press the phone's keys, one after another, on the\n"
           "                            first phone in P2K mode\n"
           "  help                      this text\n"
           "\n"
           "Keys, in any case (centre and select also name center):\n"
           "  " +
           PhoneKeyNameSummary() +
           "\n"
           "\n"
           "Options:\n"
           "  --virtual                 run on a virtual phone instead of the USB bus: in modem\n"
           "                            mode for list and switch, in P2K mode for press; its\n"
           "                            log goes to standard error\n"
           "  --help, -h                this text\n"
           "\n"
           "Exit status: 0 done; 1 no phone, the phone could not be opened, a key was not\n"
           "taken or the time ran out; 2 unknown command, option or key.\n";
}

int RunOnHost(const Invocation& invocation, usb::Host& host, const WaitFunction& wait,
              Console console) {
    switch (invocation.command) {
        case Command::List:
            return ListPhones(host, console);
        case Command::Switch:
            return SwitchToP2K(host, wait, invocation.timeoutMs, console);
        case Command::Press:
            return PressKeys(host, invocation.keys, console);
        case Command::Help:
            break;
    }
    console.out << HelpText();
    return kExitOk;
}

int RunVirtual(const Invocation& invocation, usb::Clock& clock, Console console) {
    sim::VirtualBus bus(clock);
    sim::VirtualPhone& phone = bus.plugPhone(
        invocation.command == Command::Press ? sim::PhoneMode::P2K : sim::PhoneMode::Modem);
    phone.setListener([console](const sim::PhoneEvent& event) {
        if (event.kind == sim::PhoneEvent::Kind::Request) return;  // the keys tell enough
        console.err << "virtual phone: " << sim::FormatPhoneEvent(event) << '\n';
    });
    const WaitFunction wait = [&bus, &clock](std::uint32_t ms) {
        if (bus.pendingNotices() > 0) return;
        if (const auto due = bus.msUntilDue()) ms = std::min(ms, *due);
        clock.sleep(ms);
    };
    return RunOnHost(invocation, bus, wait, console);
}

int Main(const std::vector<std::string>& args, Console console, const SystemRunner& runOnSystem) {
    const auto parsed = ParseArguments(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        console.err << "dialdeckctl: " << error->message << "\n"
                    << "Try 'dialdeckctl --help'.\n";
        return kExitUsage;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);
    if (invocation.command == Command::Help) {
        console.out << HelpText();
        return kExitOk;
    }
    try {
        if (invocation.virtualBus) {
            sim::SteadyClock clock;
            return RunVirtual(invocation, clock, console);
        }
        return runOnSystem(invocation, console);
    } catch (const std::exception& error) {
        console.err << "dialdeckctl: " << error.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace dialdeck::ctl
