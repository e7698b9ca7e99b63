// Opening the drop-down list of an assignment box, offscreen, with every kind of "Items.itm" the
// start accepts: the shipped list, the most items a list takes, a few very long lines, and one
// line as long as a file may be. Each run opens the list of the next box (so the first opening
// of every box counts as often as a later one), lets Qt lay it out and paint it, and closes it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include "BenchSupport.h"
#include "app/Form1.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "keymap/AssignmentFiles.h"

namespace dialdeck::bench {
namespace {

std::string lines(std::size_t count, std::size_t length) {
    std::string text;
    text.reserve(count * (length + 2));
    for (std::size_t i = 0; i < count; ++i) {
        text.append(length, static_cast<char>('a' + i % 26));
        text += "\r\n";
    }
    return text;
}

void OpenTheList(benchmark::State& state, const std::string& items) {
    sim::ManualClock clock;
    sim::VirtualBus bus(clock);
    MemoryFiles files;
    files.files["Items.itm"] = items;
    files.files["itemindex.itm"] = shippedFile("default.itm");
    app::TForm1 form(files, bus, [](const QString&, const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::abort();
    });
    form.show();
    QCoreApplication::processEvents();

    int box = 0;
    for (auto _ : state) {
        QComboBox* combo = form.comboBox(box % keymap::kBoxCount + 1);
        ++box;
        combo->showPopup();
        QCoreApplication::processEvents();
        combo->view()->viewport()->repaint();
        combo->hidePopup();
        QCoreApplication::processEvents();
    }
    state.counters["items"] = static_cast<double>(form.comboBox(1)->count());
}

BENCHMARK_CAPTURE(OpenTheList, Shipped, shippedFile("Items.itm"))
    ->Name("OpenList/Shipped")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenTheList, MostItems, lines(keymap::kMaxListItems - 1, 4))
    ->Name("OpenList/2^20-1 items")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(88);
BENCHMARK_CAPTURE(OpenTheList, LongLines, lines(63, std::size_t{1} << 20))
    ->Name("OpenList/63 lines of 1 MiB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(88);
BENCHMARK_CAPTURE(OpenTheList, OneLine, std::string(keymap::kMaxFileBytes, 'x'))
    ->Name("OpenList/one line of 64 MiB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(88);

}  // namespace
}  // namespace dialdeck::bench

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
