// dialdeck-demo: Dialdeck's window on a virtual USB bus with one virtual phone, for anyone
// without a phone. The phone arrives in modem mode a second after start; Dialdeck switches it
// to P2K mode and opens it. With "--plugged p2k" or "--plugged modem" the phone is plugged in
// before the start instead, in that mode. Everything the phone goes through is printed, one
// line each.

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QTimer>

#include "app/Form1.h"
#include "app/LinePrinter.h"
#include "app/NoWindowEnding.h"
#include "app/NoticePump.h"
#include "app/Startup.h"
#include "app/TypeTextWindow.h"
#include "app/VirtualPhoneWindow.h"
#include "host/Platform.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck {
namespace {

// The mode of "--plugged MODE", Gone without the option, nothing when the arguments are wrong.
std::optional<sim::PhoneMode> pluggedAtStart(int argc, char* argv[]) {
    using sim::PhoneMode;
    if (argc == 1) return PhoneMode::Gone;
    if (argc == 3 && std::strcmp(argv[1], "--plugged") == 0) {
        if (std::strcmp(argv[2], "p2k") == 0) return PhoneMode::P2K;
        if (std::strcmp(argv[2], "modem") == 0) return PhoneMode::Modem;
    }
    return std::nullopt;
}

constexpr const char* kUsage =
    "usage: dialdeck-demo [--plugged p2k|modem] [--log FILE]\n"
    "  --plugged MODE  the virtual phone is plugged in before the start, in P2K\n"
    "                  or modem mode (without it, it arrives as a modem a second\n"
    "                  after the start)\n";

constexpr const char* kHelpUsage = "  -h, --help      print this text and exit\n";

// The window on a virtual bus with one virtual phone, whose window shows what the phone goes
// through, printed too. The demo works the same files as dialdeck: one window per folder for
// both.
class VirtualPhoneDemo : public app::StartupHooks {
  public:
    explicit VirtualPhoneDemo(sim::PhoneMode plugged);

    usb::Host& host() override { return bus_; }
    void windowBuilt(app::TForm1& form1, app::NoticePump& pump) override;
    void windowShown(app::TForm1& form1) override;

  private:
    void rearm();

    const sim::PhoneMode plugged_;
    // What the phone goes through, and the status lines: a reader that is slow or gone never
    // holds up or ends the window.
    app::LinePrinter phoneLines_;
    app::LinePrinter statusLines_;
    sim::SteadyClock clock_;
    sim::VirtualBus bus_;
    sim::VirtualPhone& phone_;
    app::VirtualPhoneWindow phoneWindow_;
    // The phone's own timing (coming back after a mode switch) runs on the bus's clock.
    QTimer due_;
};

VirtualPhoneDemo::VirtualPhoneDemo(sim::PhoneMode plugged)
    : plugged_(plugged),
      phoneLines_(platform::openNonBlockingOutput(1),
                  QCoreApplication::applicationName().toStdString()),
      statusLines_(platform::openNonBlockingOutput(2),
                   QCoreApplication::applicationName().toStdString()),
      bus_(clock_),
      phone_(bus_.plugPhone(sim::PhoneMode::Gone)) {
    // The demo ends with its Dialdeck window, as dialdeck does: closing that window (and saving)
    // quits, and the phone's window goes with it. Closing the phone's window alone quits nothing.
    phoneWindow_.setAttribute(Qt::WA_QuitOnClose, false);
    phone_.setListener([this](const sim::PhoneEvent& event) {
        phoneLines_.print(sim::formatPhoneEvent(event));
        phoneWindow_.takeEvent(event);
    });
    // Before the window: Dialdeck finds the phone there at its start. Its arrival notice is
    // dealt out now, to nobody, so that the next notice calls the pump.
    phone_.plug(plugged_);
    bus_.dispatchNotices();
}

// A timer may fire a little early, so every run re-arms it for whatever is still to come.
void VirtualPhoneDemo::rearm() {
    if (const auto ms = bus_.msUntilDue()) due_.start(static_cast<int>(*ms));
}

void VirtualPhoneDemo::windowBuilt(app::TForm1& form1, app::NoticePump& pump) {
    due_.setSingleShot(true);
    due_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&due_, &QTimer::timeout, &pump, [this] {
        bus_.dispatchNotices();
        rearm();
    });
    QObject::connect(&pump, &app::NoticePump::dispatched, &due_, [this] { rearm(); });
    // A letter of the phone's multi-tap entry ends by itself after its pause.
    QObject::connect(&phoneWindow_, &app::VirtualPhoneWindow::letterPending, &due_,
                     [this] { rearm(); });

    // The status lines on the console too, whenever they change: after each tick of Timer1,
    // from what the session tells the window's own handler.
    QObject::connect(form1.Timer1, &QTimer::timeout, &form1,
                     [this, &form1, last = std::optional<bool>()]() mutable {
                         const bool open = form1.phoneSession().phoneOpen();
                         if (last == open) return;
                         last = open;
                         const app::StatusLines lines = app::statusLinesOf(open);
                         statusLines_.print("dialdeck-demo: status \"" +
                                            lines.telephone.toLocal8Bit().toStdString() + "\" \"" +
                                            lines.cable.toLocal8Bit().toStdString() + "\"");
                     });

    // What the phone shows once a typing from "Type text..." ends, as dialdeckctl --virtual type
    // says it.
    QObject::connect(&form1.typeTextWindow(), &app::TypeTextWindow::typingEnded, &form1, [this] {
        sim::PhoneEvent shown;
        shown.kind = sim::PhoneEvent::Kind::Text;
        shown.pending = phone_.pendingLetter();
        shown.text = phone_.typedText();
        phoneLines_.print("virtual phone: " + sim::formatPhoneEvent(shown));
    });

    if (plugged_ == sim::PhoneMode::Gone) {
        QTimer::singleShot(1000, &form1, [this] { phone_.plug(sim::PhoneMode::Modem); });
    }
}

void VirtualPhoneDemo::windowShown(app::TForm1& form1) {
    phoneWindow_.move(form1.frameGeometry().topRight() + QPoint(16, 0));
    // The keys typed first are for the phone: the Dialdeck window is the active one.
    phoneWindow_.setAttribute(Qt::WA_ShowWithoutActivating);
    phoneWindow_.show();
}

}  // namespace
}  // namespace dialdeck

int main(int argc, char* argv[]) {
    using namespace dialdeck;
    // Asked for, the usage is the answer (before Qt, which wants a display); after a wrong
    // argument it is the error.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return std::fputs(kUsage, stdout) < 0 || std::fputs(app::kLogUsage, stdout) < 0 ||
                           std::fputs(kHelpUsage, stdout) < 0 || std::fflush(stdout) != 0
                       ? 1
                       : 0;
        }
    }
    std::optional<app::NoWindowEnding> noWindow(std::in_place, "dialdeck-demo");
    QApplication application(argc, argv);  // takes Qt's own arguments out of argv
    noWindow.reset();
    bool logMissing = false;
    const std::optional<std::string> log = app::takeLogOption(argc, argv, logMissing);
    const std::optional<sim::PhoneMode> plugged = pluggedAtStart(argc, argv);
    if (!plugged || logMissing) {
        std::fputs(kUsage, stderr);
        std::fputs(app::kLogUsage, stderr);
        std::fputs(kHelpUsage, stderr);
        return 2;
    }
    return app::runDialdeck([mode = *plugged] { return std::make_unique<VirtualPhoneDemo>(mode); },
                            log);
}
