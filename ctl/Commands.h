#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "session/PhoneSession.h"

namespace dialdeck::ctl {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // no phone, no open, a key not taken, time ran out
inline constexpr int kExitUsage = 2;    // unknown command, option or key name

inline constexpr std::uint32_t kDefaultSwitchTimeoutMs = 15000;

// Results go to out, progress and errors to err; `type -` reads its text from in.
struct Console {
    std::ostream& out;
    std::ostream& err;
    std::istream& in = std::cin;
};

// On a real host: poll() on noticeFd(); on the virtual bus: a sleep on its clock until its next
// scheduled event.
using session::WaitFunction;

// Text from outside (the command line, a file, a device) made safe for a terminal and
// unambiguous: UTF-8 characters print as themselves; control characters and bytes that are not
// UTF-8 are \xHH (\x1b, \x09 for a TAB); C1 controls, the line separators, the marks that turn
// the direction of text and the byte order mark are \uHHHH; `quote` (the quote the text stands
// in) is \' or \". A backslash stays as it is (C:\Users\new, \\?\root#...) unless it would
// read as one of those escapes: then it is \x5c (C:\x5cx41 for C:\x41).
std::string escaped(std::string_view text, char quote = '\0');
// The same in single quotes: 'soft left', '\x1b[2J', 'it\'s'.
std::string singleQuoted(std::string_view text);

// What every command that works phones takes: --verbose (the items' debug reports on err) and
// --phone (the id of the phone to work, as list prints it).
struct SessionOptions {
    bool verbose = false;
    std::string phoneId;
};

// Sets the session up as the options say.
void applySessionOptions(session::PhoneSession& phones, const SessionOptions& options,
                         Console console);

// `list`: one line per phone in P2K mode and per modem, "p2k"/"modem", id, path and
// description, tab-separated. With none of either, says "no phone found" and fails.
int listPhones(session::PhoneSession& phones, Console console);

// `switch`: sends "AT+Mode=8" to every listed modem that opens, then dispatches notices and
// waits until as many new phones are in P2K mode as modems took the line, or the time runs
// out on the host's clock. Succeeds at once when no modem is listed but a phone is in P2K
// mode already.
int switchToP2K(session::PhoneSession& phones, const WaitFunction& wait, std::uint32_t timeoutMs,
                Console console);

// `press`: presses the named keys one after another on the phone in use, opened first. Every
// name is checked before anything is sent; the first key the phone does not take ends the run.
int pressKeys(session::PhoneSession& phones, const std::vector<std::string>& keyNames,
              Console console);

// Opens the phone in use; false (and said why) when there is none or it does not open.
bool openPhone(session::PhoneSession& phones, Console console);

}  // namespace dialdeck::ctl
