#include "ctl/Program.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <optional>
#include <regex>

#include "ctl/Doctor.h"
#include "ctl/KeyNames.h"
#include "host/sim/Clocks.h"
#include "host/sim/PhoneEvent.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

#ifndef DIALDECK_VERSION
#define DIALDECK_VERSION "unknown"
#endif

namespace dialdeck::ctl {

namespace {

constexpr double kLongestTimeoutSeconds = 24 * 60 * 60;

// Seconds as a plain decimal number ("15", "2.5"), within a day.
std::optional<std::uint32_t> parseSeconds(std::string_view text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || last != end || !std::isfinite(seconds) ||
        seconds < 0 || seconds > kLongestTimeoutSeconds) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::lround(seconds * 1000));
}

std::string keysText() {
    return "Keys, in any case (centre and select also name center):\n  " + phoneKeyNameSummary() +
           "\n";
}

// The command line's shape. The parser writes what it reads into `invocation` and
// `timeoutText`.
struct CommandLine {
    CLI::App app{"Works a Motorola P2K phone on the USB cable from the command line.",
                 "dialdeckctl"};
    CLI::App* list = nullptr;
    CLI::App* switchMode = nullptr;
    CLI::App* press = nullptr;
    CLI::App* type = nullptr;
    CLI::App* doctor = nullptr;
    CLI::App* help = nullptr;
    Invocation invocation;
    std::string timeoutText;

    CommandLine() {
        // CLI11 does not wrap: the texts are kept to one line of about 90 columns.
        app.get_formatter()->column_width(24);
        // A positional's line says its name and "..." for several, not CLI11's type and label.
        app.get_formatter()->label("REQUIRED", "");
        app.set_version_flag("--version", versionText(), "print the version and exit");
        app.set_help_flag("-h,--help", "print this text (or the command's) and exit");
        app.add_flag("--virtual", invocation.virtualBus,
                     "work a virtual phone instead of the USB bus (see below)");
        app.add_flag("--verbose", invocation.session.verbose,
                     "print every report of the phones' links on standard error");
        // CLI11 takes "/word" for an option on Windows: there a text to type or a key name would
        // be one. "/?" alone asks for help, where Windows programs take it (withSlashHelp).
        app.allow_windows_style_options(false);
        app.require_subcommand(1);
        app.fallthrough();  // --virtual after the command too

        list = app.add_subcommand("list",
                                  "list the phones: kind (p2k or modem), id, path, description");
        switchMode = app.add_subcommand(
            "switch", "switch each phone in modem mode to P2K mode (AT+Mode=8), wait for it");
        switchMode
            ->add_option("--timeout", timeoutText, "how long to wait, 0 to 86400 (default 15)")
            ->type_name("SECONDS")
            ->check(CLI::Validator(
                [](const std::string& text) -> std::string {
                    if (parseSeconds(text)) return {};
                    return "wants seconds from 0 to 86400, not '" + text + "'";  // escaped below
                },
                "", "seconds"));
        press = app.add_subcommand("press",
                                   "press phone keys one after another on the first phone in P2K "
                                   "mode");
        press->add_option("KEY", invocation.keys, "a key name (see below)")
            ->type_name("")
            ->required();
        press->footer(keysText());
        type = addTypeCommand(app, invocation.typing);
        // One phone of several, by the id that list prints: the modem that switch switches, the
        // phone in P2K mode that press and type work.
        switchMode->add_option("--phone", invocation.session.phoneId, "switch only this modem")
            ->type_name("ID");
        press
            ->add_option("--phone", invocation.session.phoneId,
                         "the phone in P2K mode to work, by its id (see list)")
            ->type_name("ID");
        type->add_option("--phone", invocation.session.phoneId,
                         "the phone in P2K mode to work, by its id (see list)")
            ->type_name("ID");
        doctor = app.add_subcommand(
            "doctor",
            "tell whether a phone is ready to take keys, and if not, why: one finding a "
            "line, ok, warn or fail");
        help = app.add_subcommand("help", "print this text and exit");

        app.footer(
            keysText() +
            "\n"
            "With --virtual the phone starts in modem mode for list and switch, in P2K mode\n"
            "for press and type, and its log goes to standard error. On a desktop, type also\n"
            "shows it in the \"Virtual phone\" window, which stays until it is closed.\n"
            "\n"
            "Exit status: 0 done; 1 no phone found, the phone could not be opened, a key\n"
            "was not taken, the time ran out, no phone is ready (doctor) or the output\n"
            "could not be written; 2 unknown command, option or key, a layout that cannot\n"
            "be read, or a character that cannot be typed.\n");
    }

    // CLI11's word for what went wrong, in the style of the other messages. CLI11 calls an
    // unknown command or option a missing command when no command was given, and reports
    // unknown words after a command as unexpected arguments.
    std::string usageMessage(const CLI::ParseError& error) const {
        const std::vector<std::string> rest = app.remaining(true);
        const auto option = std::find_if(rest.begin(), rest.end(), [](const std::string& arg) {
            return arg.size() > 1 && arg.starts_with('-');
        });
        if (option != rest.end())
            return "unknown option " + singleQuoted(option->substr(0, option->find('=')));
        const std::vector<CLI::App*> commands = app.get_subcommands();
        if (commands.empty() && !rest.empty())
            return "unknown command " + singleQuoted(rest.front());
        if (!rest.empty()) return "unexpected argument " + singleQuoted(rest.front());
        if (commands.empty()) return "a command is required";
        std::string message = escaped(error.what());
        // An option without its value: said as a command without its key is.
        static const std::regex kMissingValue("^(--[a-z-]+): 1 required ([A-Z]+)[^ ]* missing$");
        message = std::regex_replace(message, kMissingValue, "$1: $2 is required");
        if (!message.starts_with('-')) message = commands.front()->get_name() + ": " + message;
        return message;
    }

    // "/?" asks for help where Windows programs take it: as the first argument of the program
    // or of the command. Anywhere else (after "--", as a key or as text to type) it is itself.
    std::vector<std::string> withSlashHelp(std::vector<std::string> args) const {
        const auto slashHelp = [&](std::size_t at) {
            if (at < args.size() && args[at] == "/?") args[at] = "--help";
        };
        slashHelp(0);
        const auto command = std::find_if(args.begin(), args.end(), [](const std::string& arg) {
            return arg == "--" || !arg.starts_with('-');
        });
        const auto isCommand = [this](const std::string& arg) {
            return std::ranges::any_of(
                std::initializer_list<CLI::App*>{list, switchMode, press, type, help},
                [&](CLI::App* known) { return known->check_name(arg); });
        };
        if (command != args.end() && isCommand(*command)) {
            slashHelp(static_cast<std::size_t>(command - args.begin()) + 1);
        }
        return args;
    }

    std::variant<Invocation, InfoText, UsageError> parse(std::vector<std::string> args,
                                                         bool slashHelp) {
        if (slashHelp) args = withSlashHelp(std::move(args));
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        try {
            app.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            return InfoText{app.help()};  // the command's own help after a command
        } catch (const CLI::CallForVersion& version) {
            return InfoText{std::string(version.what()) + '\n'};
        } catch (const CLI::ParseError& error) {
            return UsageError{usageMessage(error)};
        }
        if (help->parsed()) return InfoText{helpText()};
        if (list->parsed()) invocation.command = Command::List;
        if (press->parsed()) invocation.command = Command::Press;
        if (type->parsed()) invocation.command = Command::Type;
        if (doctor->parsed()) invocation.command = Command::Doctor;
        if (switchMode->parsed()) {
            invocation.command = Command::Switch;
            if (!timeoutText.empty()) invocation.timeoutMs = *parseSeconds(timeoutText);
        }
        invocation.typing.session = invocation.session;
        return invocation;
    }
};

// A standard output that could not take everything turns a success into a failure. The reason
// is known only when this last flush is what failed.
int finished(int status, Console console) {
    const bool goodBefore = static_cast<bool>(console.out);
    errno = 0;
    console.out.flush();
    if (console.out) return status;
    const int error = goodBefore ? errno : 0;
    console.err << "dialdeckctl: cannot write to standard output";
    if (error != 0) console.err << ": " << std::strerror(error);
    console.err << '\n';
    return status == kExitOk ? kExitFailure : status;
}

}  // namespace

std::variant<Invocation, InfoText, UsageError> parseArguments(const std::vector<std::string>& args,
                                                              bool slashHelp) {
    return CommandLine().parse(args, slashHelp);
}

std::string helpText() {
    return CommandLine().app.help();
}

std::string versionText() {
    return "dialdeckctl " DIALDECK_VERSION;
}

int runOnHost(const Invocation& invocation, usb::Host& host, const WaitFunction& wait,
              Console console, const std::vector<platform::Finding>& systemFindings) {
    if (invocation.command == Command::Help) {
        console.out << helpText();
        return kExitOk;
    }
    session::PhoneSession phones(host);
    applySessionOptions(phones, invocation.session, console);
    switch (invocation.command) {
        case Command::List:
            return listPhones(phones, console);
        case Command::Switch:
            return switchToP2K(phones, wait, invocation.timeoutMs, console);
        case Command::Press:
            return pressKeys(phones, invocation.keys, console);
        case Command::Type:
            return typeText(invocation.typing, &phones, console);
        case Command::Doctor:
            return doctor(phones, systemFindings, console);
        case Command::Help:
            break;
    }
    return kExitOk;
}

void logPhoneEvent(const sim::PhoneEvent& event, Console console) {
    // The keys tell enough; type says what the phone shows at its end.
    if (event.kind == sim::PhoneEvent::Kind::Request || event.kind == sim::PhoneEvent::Kind::Text)
        return;
    console.err << "virtual phone: " << sim::formatPhoneEvent(event) << '\n';
}

int runVirtual(const Invocation& invocation, usb::Clock& clock, Console console) {
    sim::VirtualBus bus(clock);
    const bool pressing = invocation.command == Command::Press ||
                          invocation.command == Command::Type ||
                          invocation.command == Command::Doctor;
    sim::VirtualPhone& phone =
        bus.plugPhone(pressing ? sim::PhoneMode::P2K : sim::PhoneMode::Modem);
    phone.setListener([console](const sim::PhoneEvent& event) { logPhoneEvent(event, console); });
    const WaitFunction wait = [&bus, &clock](std::uint32_t ms) {
        if (bus.pendingNotices() > 0) return;
        if (const auto due = bus.msUntilDue()) ms = std::min(ms, *due);
        clock.sleep(ms);
    };
    if (invocation.command == Command::Type) {
        return typeOnVirtualPhone(invocation.typing, bus, phone, console);
    }
    return runOnHost(invocation, bus, wait, console);
}

int runProgram(const std::vector<std::string>& args, Console console,
               const SystemRunner& runOnSystem, const VirtualTypeRunner& typeOnScreen) {
    const auto parsed = parseArguments(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        console.err << "dialdeckctl: " << error->message << "\n"
                    << "Try 'dialdeckctl --help'.\n";
        return kExitUsage;
    }
    if (const auto* info = std::get_if<InfoText>(&parsed)) {
        console.out << info->text;
        return finished(kExitOk, console);
    }
    const Invocation& invocation = std::get<Invocation>(parsed);
    int status = kExitFailure;
    try {
        if (invocation.command == Command::Type && invocation.typing.dryRun) {
            status = typeText(invocation.typing, nullptr, console);
        } else if (invocation.virtualBus) {
            std::optional<int> shown;
            if (invocation.command == Command::Type && typeOnScreen) {
                shown = typeOnScreen(invocation.typing, console);
            }
            sim::SteadyClock clock;
            status = shown ? *shown : runVirtual(invocation, clock, console);
        } else {
            status = runOnSystem(invocation, console);
        }
    } catch (const std::exception& error) {
        console.err << "dialdeckctl: " << escaped(error.what()) << '\n';
    }
    return finished(status, console);
}

}  // namespace dialdeck::ctl
