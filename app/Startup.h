#pragma once

#include <functional>
#include <memory>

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

// Runs Dialdeck's window in the current directory, in the QApplication the caller made, until
// it ends: the icon, the text files, one window per folder, the unattended ending, the notice
// pump and the author box. Gives the program's exit status: 1 when another Dialdeck works the
// folder; an unattended ending's status when the program ended that way (a signal, the
// session's end, the display gone); the event loop's otherwise.
int runDialdeck(const MakeStartupHooks& makeHooks);

}  // namespace dialdeck::app
