#include "app/Startup.h"

#include <QApplication>

#include "app/CaretBlinkTimeout.h"
#include "app/ErrorBox.h"
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/NoticePump.h"
#include "app/Pictures.h"
#include "app/UnattendedEnding.h"
#include "host/Platform.h"

namespace dialdeck::app {

int runDialdeck(const MakeStartupHooks& makeHooks) {
    QApplication::setWindowIcon(dialdeckIcon());

    platform::ignoreBrokenPipeSignal();
    const auto files = platform::makeTextFiles();  // the current directory
    // One window per folder; a second one ends before it reads a file or opens a device.
    const auto folderLock = lockWorkingFolder(*files);
    if (!folderLock) return 1;
    // A signal, the session's end or the display going away saves like File > Exit.
    UnattendedEnding ending(QCoreApplication::applicationName(), platform::watchEndRequests);

    const std::unique_ptr<StartupHooks> hooks = makeHooks();
    NoticePump pump(hooks->host());
    CaretBlinkTimeout caret;
    TForm1 form1(*files, hooks->host());
    TForm2 form2;
    form1.setAuthorBox(&form2);
    ending.setWindow(&form1);
    hooks->windowBuilt(form1, pump);

    form1.show();
    hooks->windowShown(form1);
    form1.activateWindow();  // a session without a window manager activates nothing itself
    const int status = QApplication::exec();
    return ending.ended() ? ending.status() : status;
}

}  // namespace dialdeck::app
