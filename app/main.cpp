// dialdeck: the phone's keypad on the computer's keyboard.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "app/CaretBlinkTimeout.h"
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/NoticePump.h"
#include "app/Pictures.h"
#include "app/UnattendedEnding.h"
#include "host/Platform.h"

#ifdef DIALDECK_STARTUP_BENCH
namespace {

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

}  // namespace
#endif

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(dialdeck::app::dialdeckIcon());

    dialdeck::platform::ignoreBrokenPipeSignal();
    const auto files = dialdeck::platform::makeTextFiles();  // the current directory
    // One window per folder; a second one ends before it reads a file or opens a device.
    const auto folderLock = dialdeck::app::lockWorkingFolder(*files);
    if (!folderLock) return 1;
    // A signal, the session's end or the display going away saves like File > Exit.
    dialdeck::app::UnattendedEnding ending(QCoreApplication::applicationName(),
                                           dialdeck::platform::watchEndRequests);
    const auto system = dialdeck::platform::makeSystemHost();
    dialdeck::usb::Host& host = *system.host;
    dialdeck::app::NoticePump pump(host);
    dialdeck::app::CaretBlinkTimeout caret;
    dialdeck::app::TForm1 form1(*files, host);
    dialdeck::app::TForm2 form2;
    form1.setAuthorBox(&form2);
    ending.setWindow(&form1);
#ifdef DIALDECK_STARTUP_BENCH
    ExitWhenShown exitWhenShown;
    if (qEnvironmentVariableIsSet("DIALDECK_EXIT_WHEN_SHOWN"))
        form1.installEventFilter(&exitWhenShown);
#endif

    form1.show();
    form1.activateWindow();  // a session without a window manager activates nothing itself
    const int status = QApplication::exec();
    return ending.ended() ? ending.status() : status;
}
