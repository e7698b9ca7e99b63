#include "app/TypeOnScreen.h"

#include <chrono>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app/Pictures.h"
#include "app/VirtualPhoneWindow.h"
#include "ctl/Program.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::app {

namespace {

// Real time whose pauses keep the event loop going, so that the window draws every press.
class EventLoopClock : public usb::Clock {
  public:
    EventLoopClock() { elapsed_.start(); }

    std::uint32_t tickCount() override { return static_cast<std::uint32_t>(elapsed_.elapsed()); }
    void sleep(std::uint32_t ms) override {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }

  private:
    QElapsedTimer elapsed_;
};

// Ends an event loop when the window it watches goes (closed by the user, or hidden). Quitting
// on the last window's close is not enough: under wine the loop went on after the close.
class EndOnHide : public QObject {
  public:
    explicit EndOnHide(QEventLoop& loop) : loop_(loop) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) loop_.quit();
        return QObject::eventFilter(watched, event);
    }

  private:
    QEventLoop& loop_;
};

}  // namespace

bool haveScreen() {
#ifdef Q_OS_WIN
    return true;
#else
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

int typeInPhoneWindow(const ctl::TypeArguments& arguments, ctl::Console console,
                      VirtualPhoneWindow& window, bool untilClosed) {
    auto prepared = ctl::prepareTyping(arguments, console);
    if (const int* status = std::get_if<int>(&prepared)) return *status;

    EventLoopClock clock;
    sim::VirtualBus bus(clock);
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    sim::PhoneEvent plugged;
    plugged.kind = sim::PhoneEvent::Kind::Mode;
    plugged.mode = sim::PhoneMode::P2K;
    window.takeEvent(plugged);
    phone.setListener([&window, console](const sim::PhoneEvent& event) {
        ctl::logPhoneEvent(event, console);
        window.takeEvent(event);
    });
    // A pending letter ends by itself after its pause, at a scheduled event of the bus.
    QTimer due;
    due.setSingleShot(true);
    due.setTimerType(Qt::PreciseTimer);
    const auto rearm = [&bus, &due] {
        if (const auto ms = bus.msUntilDue()) due.start(static_cast<int>(*ms));
    };
    QObject::connect(&due, &QTimer::timeout, &window, [&bus, rearm] {
        bus.runDue();
        rearm();
    });
    QObject::connect(&window, &VirtualPhoneWindow::letterPending, &due, rearm);

    window.show();
    QCoreApplication::processEvents();
    const int status =
        ctl::typeJobOnVirtualPhone(std::get<ctl::TypingJob>(prepared), bus, phone, console);
    bus.runDue();
    if (untilClosed && window.isVisible()) {
        console.err << "dialdeckctl: close the Virtual phone window to end\n";
        console.err.flush();
        QEventLoop untilHidden;
        EndOnHide watch(untilHidden);
        window.installEventFilter(&watch);
        untilHidden.exec();
        window.removeEventFilter(&watch);
    }
    return status;
}

std::optional<int> typeOnScreen(const ctl::TypeArguments& arguments, ctl::Console console) {
    if (arguments.dryRun || !haveScreen()) return std::nullopt;
#ifndef Q_OS_WIN
    // A display that is named but cannot be reached (a stale DISPLAY in tmux, ssh) would end the
    // program inside QApplication; with offscreen as the last choice the text is typed on the
    // console instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                       ? "xcb;offscreen"
                                       : "wayland;xcb;offscreen");
    }
#endif
    int argc = 1;
    char name[] = "dialdeckctl";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return std::nullopt;
    QApplication::setWindowIcon(dialdeckIcon());
    VirtualPhoneWindow window;
    return typeInPhoneWindow(arguments, console, window, true);
}

}  // namespace dialdeck::app
