#include <gtest/gtest.h>

#include <string>

#include "app/LinePrinter.h"

namespace dialdeck::app {
namespace {

// A reader with room for `room` bytes at a time, or gone.
class FakeOutput : public platform::NonBlockingOutput {
  public:
    std::optional<std::size_t> write(std::string_view bytes) override {
        if (gone) return std::nullopt;
        const std::size_t n = std::min(room, bytes.size());
        taken.append(bytes.substr(0, n));
        room -= n;
        return n;
    }
    int fd() const override { return -1; }

    std::string taken;
    std::size_t room = 0;
    bool gone = false;
};

// A slow reader: what has no room waits, up to the bound; past it, lines are dropped and the
// gap is told once, in its place, when the reader has caught up.
TEST(LinePrinterTest, ASlowReaderLosesLinesWithOneNoticeAndNeverWaits) {
    auto owned = std::make_unique<FakeOutput>();
    FakeOutput& out = *owned;
    LinePrinter printer(std::move(owned), "dialdeck-demo", 20);
    out.room = 4;
    printer.print("mode p2k");  // half of it taken now
    printer.print("key 0x05");
    printer.print("key 0x06");  // past the bound: dropped
    printer.print("key 0x07");  // dropped
    EXPECT_EQ(out.taken, "mode");
    EXPECT_EQ(printer.waitingBytes(), 18u);

    out.room = 1000;
    printer.print("key 0x08");
    EXPECT_EQ(out.taken,
              "mode p2k\nkey 0x05\n"
              "dialdeck-demo: 2 lines dropped: their reader was too slow\n"
              "key 0x08\n");
    EXPECT_EQ(printer.waitingBytes(), 0u);
}

// A reader that is gone: nothing more is tried, and nothing waits.
TEST(LinePrinterTest, AReaderThatIsGoneEndsThePrinting) {
    auto owned = std::make_unique<FakeOutput>();
    FakeOutput& out = *owned;
    LinePrinter printer(std::move(owned), "dialdeck-demo");
    out.room = 100;
    printer.print("mode modem");
    out.gone = true;
    printer.print("at AT+Mode=8");
    EXPECT_TRUE(printer.readerGone());
    out.gone = false;
    printer.print("mode p2k");
    EXPECT_EQ(out.taken, "mode modem\n");
    EXPECT_EQ(printer.waitingBytes(), 0u);
}

}  // namespace
}  // namespace dialdeck::app
