#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ctl/Commands.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "multitap/TapPlan.h"
#include "usb/Clock.h"
#include "usb/Host.h"

namespace CLI {
class App;
}

namespace dialdeck::ctl {

// `type`'s operands and options, as given.
struct TypeArguments {
    std::vector<std::string> words;  // joined by single spaces; "-" alone: standard input
    std::string layoutFile;          // empty: the shipped layout
    std::string caseKey;             // empty: the layout's
    multitap::Advance advance = multitap::Advance::Pause;
    std::uint32_t pauseMs = multitap::kDefaultPauseMs;
    bool dryRun = false;
    SessionOptions session;  // the program's --verbose and --phone
};

inline constexpr std::uint32_t kLongestPauseMs = 60000;

// Adds the `type` command to a command line that writes what it reads into `arguments`.
CLI::App* addTypeCommand(CLI::App& app, TypeArguments& arguments);

// What `type` is to do: the layout (its case key as given), the text and its steps.
struct TypingJob {
    multitap::TapLayout layout;
    multitap::TapPlan plan;
    SessionOptions session;
};

// Reads the layout and the text (from console.in for "-") and plans the steps. Anything wrong (a
// layout that cannot be read, a case key that cannot be one, a character the layout cannot
// type) is said on err and ends with kExitUsage, before any key is pressed.
std::variant<TypingJob, int> prepareTyping(const TypeArguments& arguments, Console console);

// `type --dry-run`: one line per step on out.
void printSteps(const TypingJob& job, Console console);

// Presses the steps on the phone in use, opened first, and waits out the pauses on the host's
// clock. The first key the phone does not take ends the run; so does a typedRight that, asked
// once every key was taken, says no (and why, on err).
int typeOnPhone(session::PhoneSession& phones, const TypingJob& job, Console console,
                const std::function<bool()>& typedRight = {});

// The whole command: on the phones given, or with --dry-run (or without them) printing the steps.
int typeText(const TypeArguments& arguments, session::PhoneSession* phones, Console console);

// The whole command on a virtual phone, which takes the same layout and goes by its own
// multi-tap time-out; the text it shows at the end goes to err. A text other than the one given
// (pauses shorter than the phone's time-out) ends with kExitFailure and says what it shows.
int typeOnVirtualPhone(const TypeArguments& arguments, sim::VirtualBus& bus,
                       sim::VirtualPhone& phone, Console console);
// The same for a job prepared already.
int typeJobOnVirtualPhone(const TypingJob& job, sim::VirtualBus& bus, sim::VirtualPhone& phone,
                          Console console);

}  // namespace dialdeck::ctl
