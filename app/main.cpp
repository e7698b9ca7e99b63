// dialdeck: the phone's keypad on the computer's keyboard.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <QApplication>

#include "app/Form1.h"
#include "app/NoWindowEnding.h"
#include "app/Startup.h"
#include "host/Platform.h"

namespace dialdeck {
namespace {

constexpr const char* kUsage =
    "usage: dialdeck [--log FILE] [Qt options]\n"
    "The phone's keypad on the computer's keyboard, for a Motorola P2K phone on the USB\n"
    "cable. Works the current folder's Items.itm, default.itm and itemindex.itm.\n";

#ifdef DIALDECK_STARTUP_BENCH
// Only in the start-up benchmark's build of this file (bench/): with DIALDECK_EXIT_WHEN_SHOWN
// set, the window's first paint prints the wall clock ("shown <ns since the epoch>") and ends
// the program at once, without saving. The shipped dialdeck has no such exit.
class ExitWhenShown : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        const std::chrono::nanoseconds now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("shown %lld\n", static_cast<long long>(now.count()));
        std::fflush(stdout);
        std::_Exit(0);
    }
};
#endif

// The window on the system's devices.
class SystemDevices : public app::StartupHooks {
  public:
    usb::Host& host() override { return *system_.host; }

#ifdef DIALDECK_STARTUP_BENCH
    void windowBuilt(app::TForm1& form1, app::NoticePump&) override {
        if (qEnvironmentVariableIsSet("DIALDECK_EXIT_WHEN_SHOWN"))
            form1.installEventFilter(&exitWhenShown_);
    }
#endif

  private:
    const platform::SystemHost system_ = platform::makeSystemHost();
#ifdef DIALDECK_STARTUP_BENCH
    ExitWhenShown exitWhenShown_;
#endif
};

}  // namespace
}  // namespace dialdeck

int main(int argc, char* argv[]) {
    // Asked for, the usage or the version is the answer, before Qt, which wants a display. Every
    // other argument is Qt's (-style, -platform) or nothing of Dialdeck's.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return std::fputs(dialdeck::kUsage, stdout) < 0 ||
                           std::fputs(dialdeck::app::kLogUsage, stdout) < 0 ||
                           std::fputs(
                               "  -h, --help      print this text and exit\n"
                               "  --version       print the version and exit\n",
                               stdout) < 0 ||
                           std::fflush(stdout) != 0
                       ? 1
                       : 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return std::fputs("dialdeck " DIALDECK_VERSION "\n", stdout) < 0 ||
                           std::fflush(stdout) != 0
                       ? 1
                       : 0;
        }
    }
    bool logMissing = false;
    const std::optional<std::string> log = dialdeck::app::takeLogOption(argc, argv, logMissing);
    if (logMissing) {
        std::fputs("dialdeck: --log: FILE is required\n", stderr);
        return 2;
    }
    std::optional<dialdeck::app::NoWindowEnding> noWindow(std::in_place, "dialdeck");
    QApplication application(argc, argv);
    noWindow.reset();
    // The window's Wayland app_id: docks, task switchers and the overview tie it to the menu
    // entry and its icon by it. X11's WM_CLASS stays "dialdeck", which the entry names as its
    // StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral(DIALDECK_APP_ID));
    return dialdeck::app::runDialdeck([] { return std::make_unique<dialdeck::SystemDevices>(); },
                                      log);
}
