#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ctl/Commands.h"
#include "ctl/TypeCommand.h"
#include "host/Platform.h"
#include "host/sim/PhoneEvent.h"
#include "usb/Clock.h"
#include "usb/Host.h"

namespace dialdeck::ctl {

enum class Command { Help, List, Switch, Press, Type, Doctor };

struct Invocation {
    Command command = Command::Help;
    bool virtualBus = false;
    SessionOptions session;  // --verbose, --phone
    std::uint32_t timeoutMs = kDefaultSwitchTimeoutMs;
    std::vector<std::string> keys;  // press: the key names, as given
    TypeArguments typing;           // type
};

// --help or --version: a text for standard output, and nothing else to do.
struct InfoText {
    std::string text;
};

struct UsageError {
    std::string message;  // control bytes and other odd bytes already escaped
};

// Whether "/?" asks for help, as the first argument of the program or of a command: as Windows
// programs take it.
#ifdef _WIN32
inline constexpr bool kSlashQuestionHelp = true;
#else
inline constexpr bool kSlashQuestionHelp = false;
#endif

// The arguments after the program's name. --virtual may stand before or after the command;
// a command's own options and operands follow it.
std::variant<Invocation, InfoText, UsageError> parseArguments(const std::vector<std::string>& args,
                                                              bool slashHelp = kSlashQuestionHelp);

std::string helpText();
std::string versionText();

// Runs a command on a host; `wait` blocks until notices may be waiting (see WaitFunction).
// doctor adds the system's own findings (none on the virtual bus).
int runOnHost(const Invocation& invocation, usb::Host& host, const WaitFunction& wait,
              Console console, const std::vector<platform::Finding>& systemFindings = {});

// Runs a command on a fresh virtual bus with one virtual phone, on the clock given: in modem
// mode for list and switch, in P2K mode for press and type. The phone's log goes to err.
int runVirtual(const Invocation& invocation, usb::Clock& clock, Console console);

// The whole program: parses, answers --help, --version and usage errors, prints `type
// --dry-run`, runs --virtual on the real clock, and hands anything else to runOnSystem (which makes
// the system's host). Errors thrown on the way end the run with a message and kExitFailure, and so
// does a standard output that cannot be written.
using SystemRunner = std::function<int(const Invocation&, Console)>;
// `--virtual type` with the virtual phone in a window: the status, or nothing when no window
// can be shown (the phone then types on the console alone).
using VirtualTypeRunner = std::function<std::optional<int>(const TypeArguments&, Console)>;
int runProgram(const std::vector<std::string>& args, Console console,
               const SystemRunner& runOnSystem, const VirtualTypeRunner& typeOnScreen = {});

// Prints what the virtual phone goes through on err, as `--virtual` does: its mode and the keys
// it takes (the text it shows is said once, at the end of `type`).
void logPhoneEvent(const sim::PhoneEvent& event, Console console);

}  // namespace dialdeck::ctl
