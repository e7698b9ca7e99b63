// dialdeck-demo: Dialdeck's window on a virtual USB bus with one virtual phone, for anyone
// without a phone. The phone arrives in modem mode a second after start; Dialdeck switches it
// to P2K mode and opens it. With "--plugged p2k" or "--plugged modem" the phone is plugged in
// before the start instead, in that mode. Everything the phone goes through is printed, one
// line each.

#include <cstdio>
#include <cstring>
#include <optional>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "app/CaretBlinkTimeout.h"
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/LinePrinter.h"
#include "app/NoticePump.h"
#include "app/Pictures.h"
#include "app/UnattendedEnding.h"
#include "app/VirtualPhoneWindow.h"
#include "host/Platform.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace {

// The mode of "--plugged MODE", Gone without the option, nothing when the arguments are wrong.
std::optional<dialdeck::sim::PhoneMode> pluggedAtStart(int argc, char* argv[]) {
    using dialdeck::sim::PhoneMode;
    if (argc == 1) return PhoneMode::Gone;
    if (argc == 3 && std::strcmp(argv[1], "--plugged") == 0) {
        if (std::strcmp(argv[2], "p2k") == 0) return PhoneMode::P2K;
        if (std::strcmp(argv[2], "modem") == 0) return PhoneMode::Modem;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace dialdeck;
    QApplication application(argc, argv);  // takes Qt's own arguments out of argv
    const std::optional<sim::PhoneMode> plugged = pluggedAtStart(argc, argv);
    if (!plugged) {
        std::fputs(
            "usage: dialdeck-demo [--plugged p2k|modem]\n"
            "  --plugged MODE  the virtual phone is plugged in before the start, in P2K\n"
            "                  or modem mode (without it, it arrives as a modem a second\n"
            "                  after the start)\n",
            stderr);
        return 2;
    }
    QApplication::setWindowIcon(app::dialdeckIcon());

    platform::ignoreBrokenPipeSignal();
    // The demo works the same files as dialdeck: one window per folder for both.
    const auto files = platform::makeTextFiles();
    const auto folderLock = app::lockWorkingFolder(*files);
    if (!folderLock) return 1;
    // A signal, the session's end or the display going away saves like File > Exit.
    app::UnattendedEnding ending(QCoreApplication::applicationName(), platform::watchEndRequests);

    // What the phone goes through, and the status lines: a reader that is slow or gone never
    // holds up or ends the window.
    const std::string name = QCoreApplication::applicationName().toStdString();
    app::LinePrinter phoneLines(platform::openNonBlockingOutput(1), name);
    app::LinePrinter statusLines(platform::openNonBlockingOutput(2), name);

    sim::SteadyClock clock;
    sim::VirtualBus bus(clock);
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::Gone);

    app::VirtualPhoneWindow phoneWindow;
    // The demo ends with its Dialdeck window, as dialdeck does: closing that window (and saving)
    // quits, and the phone's window goes with it. Closing the phone's window alone quits nothing.
    phoneWindow.setAttribute(Qt::WA_QuitOnClose, false);
    phone.setListener([&phoneWindow, &phoneLines](const sim::PhoneEvent& event) {
        phoneLines.print(sim::formatPhoneEvent(event));
        phoneWindow.takeEvent(event);
    });
    // Before the window: Dialdeck finds the phone there at its start. Its arrival notice is
    // dealt out now, to nobody, so that the next notice calls the pump.
    phone.plug(*plugged);
    bus.dispatchNotices();

    app::NoticePump pump(bus);
    app::CaretBlinkTimeout caret;
    app::TForm1 form1(*files, bus);
    app::TForm2 form2;
    form1.setAuthorBox(&form2);
    ending.setWindow(&form1);

    // The phone's own timing (coming back after a mode switch) runs on the bus's clock. A timer
    // may fire a little early, so every run re-arms it for whatever is still to come.
    QTimer due;
    due.setSingleShot(true);
    due.setTimerType(Qt::PreciseTimer);
    const auto rearm = [&bus, &due] {
        if (const auto ms = bus.msUntilDue()) due.start(static_cast<int>(*ms));
    };
    QObject::connect(&due, &QTimer::timeout, &pump, [&bus, rearm] {
        bus.dispatchNotices();
        rearm();
    });
    QObject::connect(&pump, &app::NoticePump::dispatched, &due, rearm);
    // A letter of the phone's multi-tap entry ends by itself after its pause.
    QObject::connect(&phoneWindow, &app::VirtualPhoneWindow::letterPending, &due, rearm);

    // The status lines on the console too, whenever they change.
    QObject::connect(
        form1.Timer1, &QTimer::timeout, &form1, [&form1, &statusLines, last = QString()]() mutable {
            const QString now = form1.Label24->text() + QLatin1Char('|') + form1.Label25->text();
            if (now == last) return;
            last = now;
            statusLines.print("dialdeck-demo: status \"" +
                              form1.Label24->text().toLocal8Bit().toStdString() + "\" \"" +
                              form1.Label25->text().toLocal8Bit().toStdString() + "\"");
        });

    if (*plugged == sim::PhoneMode::Gone) {
        QTimer::singleShot(1000, &form1, [&phone] { phone.plug(sim::PhoneMode::Modem); });
    }

    form1.show();
    phoneWindow.move(form1.frameGeometry().topRight() + QPoint(16, 0));
    // The keys typed first are for the phone: the Dialdeck window is the active one.
    phoneWindow.setAttribute(Qt::WA_ShowWithoutActivating);
    phoneWindow.show();
    form1.activateWindow();
    const int status = QApplication::exec();
    return ending.ended() ? ending.status() : status;
}
