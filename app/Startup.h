#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dialdeck::usb {
class Host;
}

namespace dialdeck::app {

class NoticePump;
class TForm1;

// What a program runs Dialdeck's window on, and what it adds around the window: dialdeck the
// system's devices; dialdeck-demo a virtual phone with its own window and its printing.
class StartupHooks {
  public:
    virtual ~StartupHooks() = default;

    // The host whose devices the window works; it lives as long as this object.
    virtual usb::Host& host() = 0;
    // The window is built, its notice pump running; it is not shown yet.
    virtual void windowBuilt(TForm1& /*form1*/, NoticePump& /*pump*/) {}
    // The window is shown and not yet made the active one.
    virtual void windowShown(TForm1& /*form1*/) {}
};

// Called once the working folder is locked, so that a second program in the folder makes
// nothing of its own before it ends.
using MakeStartupHooks = std::function<std::unique_ptr<StartupHooks>()>;

// "--log FILE" or "--log=FILE", taken out of the arguments (argc and argv shrink): the file,
// "-" for standard error. `missing` is set when --log stands last, without its file.
std::optional<std::string> takeLogOption(int& argc, char* argv[], bool& missing);

// The usage's line of --log.
inline constexpr const char* kLogUsage =
    "  --log FILE      append a line per report of the phones' links to FILE\n"
    "                  (- for standard error): time, link, device, text, and\n"
    "                  information or error\n";

// Runs Dialdeck's window in the current directory, in the QApplication the caller made, until
// it ends: the icon, the text files, one window per folder, the unattended ending, the notice
// pump and the author box. Gives the program's exit status: 1 when another Dialdeck works the
// folder; an unattended ending's status when the program ended that way (a signal, the
// session's end, the display gone); the event loop's otherwise. logPath: the log of the items'
// debug reports (takeLogOption); 2, said on standard error, when it cannot be opened.
int runDialdeck(const MakeStartupHooks& makeHooks,
                const std::optional<std::string>& logPath = std::nullopt);

}  // namespace dialdeck::app
