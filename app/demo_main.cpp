// dialdeck-demo: Dialdeck's window on a virtual USB bus with one virtual phone, for anyone
// without a phone. The phone arrives in modem mode a second after start; Dialdeck switches it
// to P2K mode and opens it. Everything the phone goes through is printed, one line each.

#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "app/Form1.h"
#include "app/Form2.h"
#include "app/NoticePump.h"
#include "app/Pictures.h"
#include "app/VirtualPhoneWindow.h"
#include "host/linux/PosixTextFiles.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"

int main(int argc, char* argv[]) {
    using namespace dialdeck;
    QApplication application(argc, argv);
    QApplication::setWindowIcon(app::dialdeckIcon());

    sim::SteadyClock clock;
    sim::VirtualBus bus(clock);
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::Gone);

    hostlinux::PosixTextFiles files;
    app::NoticePump pump(bus);
    app::TForm1 form1(files, bus);
    app::TForm2 form2;
    form1.setAuthorBox(&form2);

    app::VirtualPhoneWindow phoneWindow;
    phone.setListener([&phoneWindow](const sim::PhoneEvent& event) {
        std::fputs((sim::FormatPhoneEvent(event) + '\n').c_str(), stdout);
        std::fflush(stdout);
        phoneWindow.takeEvent(event);
    });

    // The phone's own timing (coming back after a mode switch) runs on the bus's clock.
    QTimer due;
    due.setSingleShot(true);
    QObject::connect(&due, &QTimer::timeout, &pump, [&bus] { bus.dispatchNotices(); });
    QObject::connect(&pump, &app::NoticePump::dispatched, &due, [&bus, &due] {
        if (const auto ms = bus.msUntilDue()) due.start(static_cast<int>(*ms));
    });

    QTimer::singleShot(1000, &form1, [&phone] { phone.plug(sim::PhoneMode::Modem); });

    form1.show();
    form1.activateWindow();
    phoneWindow.move(form1.frameGeometry().topRight() + QPoint(16, 0));
    phoneWindow.show();
    return QApplication::exec();
}
