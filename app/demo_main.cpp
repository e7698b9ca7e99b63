// dialdeck-demo: Dialdeck's window on a virtual USB bus with one virtual phone, for anyone
// without a phone. The phone arrives in modem mode a second after start; Dialdeck switches it
// to P2K mode and opens it. Everything the phone goes through is printed, one line each.

#include <cstdio>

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

int main(int argc, char* argv[]) {
    using namespace dialdeck;
    QApplication application(argc, argv);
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

    app::NoticePump pump(bus);
    app::CaretBlinkTimeout caret;
    app::TForm1 form1(*files, bus);
    app::TForm2 form2;
    form1.setAuthorBox(&form2);
    ending.setWindow(&form1);

    app::VirtualPhoneWindow phoneWindow;
    // The demo ends with its Dialdeck window, as dialdeck does: closing that window (and saving)
    // quits, and the phone's window goes with it. Closing the phone's window alone quits nothing.
    phoneWindow.setAttribute(Qt::WA_QuitOnClose, false);
    phone.setListener([&phoneWindow, &phoneLines](const sim::PhoneEvent& event) {
        phoneLines.print(sim::formatPhoneEvent(event));
        phoneWindow.takeEvent(event);
    });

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

    QTimer::singleShot(1000, &form1, [&phone] { phone.plug(sim::PhoneMode::Modem); });

    form1.show();
    form1.activateWindow();
    phoneWindow.move(form1.frameGeometry().topRight() + QPoint(16, 0));
    phoneWindow.show();
    const int status = QApplication::exec();
    return ending.ended() ? ending.status() : status;
}
