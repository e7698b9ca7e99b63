#include "app/Startup.h"

#include <cstdio>
#include <cstring>

#include <QApplication>

#include "app/CaretBlinkTimeout.h"
#include "app/ErrorBox.h"
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/LinePrinter.h"
#include "app/NoticePump.h"
#include "app/Pictures.h"
#include "app/UnattendedEnding.h"
#include "ctl/Commands.h"
#include "ctl/DebugLog.h"
#include "host/Platform.h"

namespace dialdeck::app {

std::optional<std::string> takeLogOption(int& argc, char* argv[], bool& missing) {
    missing = false;
    std::optional<std::string> path;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log") == 0) {
            if (i + 1 == argc) {
                missing = true;
                continue;
            }
            path = argv[++i];
        } else if (std::strncmp(argv[i], "--log=", 6) == 0) {
            path = argv[i] + 6;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return path;
}

namespace {

// The log's printer: standard error for "-", the file otherwise; nothing (and said why on
// standard error) when the file cannot be opened.
std::unique_ptr<LinePrinter> openLog(const std::string& path) {
    const std::string program = QCoreApplication::applicationName().toStdString();
    if (path == "-") {
        return std::make_unique<LinePrinter>(platform::openNonBlockingOutput(2), program);
    }
    std::string error;
    auto file = path.empty() ? nullptr : platform::openLogFile(path, error);
    if (!file) {
        std::fprintf(stderr, "%s: cannot open the log %s: %s\n", program.c_str(),
                     ctl::singleQuoted(path).c_str(),
                     path.empty() ? "no file named" : error.c_str());
        return nullptr;
    }
    return std::make_unique<LinePrinter>(std::move(file), program);
}

}  // namespace

int runDialdeck(const MakeStartupHooks& makeHooks, const std::optional<std::string>& logPath) {
    QApplication::setWindowIcon(dialdeckIcon());

    platform::ignoreBrokenPipeSignal();
    const auto files = platform::makeTextFiles();  // the current directory
    // One window per folder; a second one ends before it reads a file or opens a device.
    const auto folderLock = lockWorkingFolder(*files);
    if (!folderLock) return 1;
    // A signal, the session's end or the display going away saves like File > Exit.
    UnattendedEnding ending(QCoreApplication::applicationName(), platform::watchEndRequests);

    // Before the window, so that the reports of its last closes are written too.
    std::unique_ptr<LinePrinter> log;
    session::DebugSink logReports;
    if (logPath) {
        log = openLog(*logPath);
        if (!log) return 2;
        logReports = [printer = log.get()](const session::DebugReport& report) {
            printer->print(ctl::debugLogLine(report));
        };
    }

    const std::unique_ptr<StartupHooks> hooks = makeHooks();
    NoticePump pump(hooks->host());
    CaretBlinkTimeout caret;
    TForm1 form1(*files, hooks->host(), {}, logReports);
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
