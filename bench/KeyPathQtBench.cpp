// The full key path through Qt: a key press sent to the window's edit box (offscreen), its
// route to the dispatch, the keypad button's click and PressKey on a virtual phone that answers
// at once, on a manual clock.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "BenchSupport.h"
#include "app/Form1.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::bench {
namespace {

// keyCode/modifiers/text: the key sent; the edit box is emptied every `clearEvery` presses, so
// that a key it types does not make its text ever longer.
void KeyPressThroughTheWindow(benchmark::State& state, int keyCode, Qt::KeyboardModifiers modifiers,
                              const QString& text, int clearEvery) {
    sim::ManualClock clock;
    sim::VirtualBus bus(clock);
    bus.setRequestCostMs(0);
    MemoryFiles files;
    app::TForm1 form(files, bus, [](const QString&, const QString&) { std::abort(); });
    form.show();
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    bus.dispatchNotices();  // the arrival opens the phone
    form.Edit1->setFocus();
    QCoreApplication::processEvents();

    std::int64_t presses = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, keyCode, modifiers, text);
        QApplication::sendEvent(form.Edit1, &press);
        ++presses;
        if (presses % clearEvery == 0) form.Edit1->clear();
        if ((presses & 1023) == 0) {
            if (phone.keys().size() != 1024) std::abort();
            phone.clearRecords();
        }
    }
    if (phone.keys().size() != static_cast<std::size_t>(presses & 1023)) std::abort();
}

// Num5 (Num Lock on) types a "5" into the edit box besides pressing the phone's 5.
BENCHMARK_CAPTURE(KeyPressThroughTheWindow, Num5, Qt::Key_5, Qt::KeypadModifier,
                  QStringLiteral("5"), 16)
    ->Name("KeyPress/QtWindow/ManualClock/Num5")
    ->Unit(benchmark::kMicrosecond);
// F5 is the Star row's key: the edit box ignores it and it travels on to the window.
BENCHMARK_CAPTURE(KeyPressThroughTheWindow, F5, Qt::Key_F5, Qt::NoModifier, QString(), 1 << 30)
    ->Name("KeyPress/QtWindow/ManualClock/F5")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dialdeck::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
