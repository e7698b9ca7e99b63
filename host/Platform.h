#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "keymap/TextFiles.h"
#include "usb/Host.h"

namespace dialdeck::platform {

// What the programs take from the system they run on; one implementation per platform
// (host/linux/Platform.cpp, host/windows/Platform.cpp).

// The system's host, and how a program without an event loop waits for its notices.
struct SystemHost {
    std::unique_ptr<usb::Host> host;
    // Blocks until notices may be waiting or ms have passed; the caller then dispatches them.
    std::function<void(std::uint32_t ms)> waitForNotices;
};

SystemHost makeSystemHost();

// The text files of the current directory, taken at each operation.
std::unique_ptr<keymap::TextFiles> makeTextFiles();

// A request from outside the windows to end the program: SIGTERM, SIGINT or SIGHUP on Linux;
// Ctrl-C, Ctrl-Break or the console closing on Windows.
struct EndRequest {
    std::string name;  // "SIGTERM", "Ctrl-C"...
    int status = 1;    // the exit status the request would have given, had it ended the program
};

// While one lives, end requests no longer end the program at once: each waits until the program
// takes it and ends as it chooses. One at a time per process.
class EndRequests {
  public:
    virtual ~EndRequests() = default;
    // A descriptor that turns readable while a request waits, or -1 where the announce
    // callback of watchEndRequests is called instead.
    virtual int fd() const = 0;
    // The oldest waiting request, or nothing.
    virtual std::optional<EndRequest> take() = 0;
};

// announce: called, on a thread of the system's and never in a signal handler, when a request
// starts waiting and fd() is -1; it must only hand the news to the event loop.
std::unique_ptr<EndRequests> watchEndRequests(std::function<void()> announce);

// Standard output or standard error for lines that must never hold the program up: a write
// takes what the reader has room for now and never waits for it.
class NonBlockingOutput {
  public:
    virtual ~NonBlockingOutput() = default;
    // The bytes taken now (0: no room yet), or nothing when no reader will ever take more.
    virtual std::optional<std::size_t> write(std::string_view bytes) = 0;
    // A descriptor that turns writable when there is room again, or -1 where a write never
    // has to wait (a file) or where the system gives no such descriptor.
    virtual int fd() const = 0;
};

// stream: 1 for standard output, 2 for standard error. The stream itself is left as it is for
// everyone else who shares it (the shell, the terminal).
std::unique_ptr<NonBlockingOutput> openNonBlockingOutput(int stream);

// One thing the system says of the phones and of this user's way to them (dialdeckctl doctor).
struct Finding {
    enum class Level { Ok, Warn, Fail };
    Level level = Level::Ok;
    std::string text;  // one line; names and strings from the system as they came
};

// What the system says beyond the host's devices, each thing on its own: the Motorola devices
// present and their modes, what keeps this user from opening them and what to do about it, what
// else holds them, and whether a Dialdeck works the current directory. Whether a phone takes keys
// is for the caller to try through the host.
std::vector<Finding> examineSystem();

// Whether another Dialdeck works the folder of the files: a Warn finding with its message, or an
// Ok one. The lock is taken and let go at once.
inline Finding folderFinding(keymap::TextFiles& files) {
    try {
        files.lockFolder();
    } catch (const keymap::FolderInUse& held) {
        return {Finding::Level::Warn, held.what()};
    }
    return {Finding::Level::Ok, "no other Dialdeck works the current directory"};
}

// A log file the user names, for appending lines that must never hold the program up: created
// with the user's default mode (the umask) when it is missing, never truncated or replaced; a
// FIFO is written without waiting for its reader. Nothing, with the system's reason in `error`,
// when it cannot be opened. The path is UTF-8.
std::unique_ptr<NonBlockingOutput> openLogFile(const std::string& path, std::string& error);

// A write to a pipe whose reader has gone fails with an error instead of ending the program.
void ignoreBrokenPipeSignal();

// The program's arguments after its name, in UTF-8. On Windows they are taken from the command
// line as the system keeps it (UTF-16), not from argv, which has them in the ANSI code page.
std::vector<std::string> commandLineArguments(int argc, char* argv[]);

// While one lives, the UTF-8 text written to `stream` (standard output for `which` 1, standard
// error for 2) shows on a console as the characters it stands for. Nothing where the bytes
// themselves do that (a terminal on Linux, a file or a pipe anywhere).
class ConsoleText {
  public:
    virtual ~ConsoleText() = default;
};
std::unique_ptr<ConsoleText> showUtf8OnConsole(std::ostream& stream, int which);

}  // namespace dialdeck::platform
