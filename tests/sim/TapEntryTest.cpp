// The virtual phone's multi-tap text entry: key presses with their times in, text out.

#include "host/sim/TapEntry.h"

#include <gtest/gtest.h>

#include <array>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::sim {
namespace {

using phonekeys::KeyIndex;

// The lookup result is dereferenced unchecked, so a name must be one keyNamed knows.
KeyIndex key(std::string_view name) {
    return phonekeys::keyNamed(name)->keyIndex;
}

struct Press {
    const char* key;
    // A time on the clock in milliseconds, not the gap since the press before.
    std::uint32_t at;
};

TEST(TapEntryTest, PressesAndTheirTimesMakeTheText) {
    struct Case {
        std::vector<Press> presses;
        std::string text;
        // The letter that further presses could still change; text already includes it.
        std::string pending;
    };
    // The rows run on the default time-out of 1000 ms. In the "Ba" row, star switches to upper
    // case, two presses of "2" make A and then B, the second star ends the B and returns to lower
    // case, and the last "2" starts a new letter, a.
    const Case cases[] = {
        {{{"4", 0}, {"4", 200}}, "h", "h"},
        {{{"4", 0}, {"4", 999}}, "h", "h"},               // just inside the time-out
        {{{"4", 0}, {"4", 1000}}, "gg", "g"},             // it has passed: a new letter
        {{{"4", 0}, {"4", 900}, {"4", 1800}}, "i", "i"},  // each press starts it anew
        {{{"2", 0}, {"2", 1}, {"2", 2}, {"2", 3}, {"2", 4}}, "a", "a"},  // round after "2"
        {{{"2", 0}, {"right", 1}, {"2", 2}}, "aa", "a"},
        {{{"2", 0}, {"right", 1}}, "a", ""},
        {{{"2", 0}, {"3", 1}}, "ad", "d"},
        {{{"2", 0}, {"up", 1}, {"2", 2}}, "aa", "a"},  // any other key ends the letter
        {{{"star", 0}, {"2", 1}, {"2", 2}, {"star", 3}, {"2", 4}}, "Ba", "a"},
        {{{"star", 0}, {"2", 1}, {"star", 2}}, "A", ""},  // a letter keeps its case
        {{{"0", 0}, {"0", 1}, {"1", 2}}, "0.", "."},
        {{{"star", 0}, {"2", 1}, {"red", 2}, {"2", 3}}, "a", "a"},  // red clears, lower case
    };
    for (const Case& c : cases) {
        // A fresh entry for each row, so neither the case nor a pending letter carries over.
        TapEntry entry;
        for (const Press& press : c.presses) entry.press(key(press.key), press.at);
        EXPECT_EQ(entry.text(), c.text) << c.text;
        EXPECT_EQ(entry.pendingLetter(), c.pending) << c.text;
    }
}

TEST(TapEntryTest, TheLetterEndsWhenItsTimeOutHasPassed) {
    TapEntry entry;
    entry.setTimeoutMs(800);
    // The result tells whether the press changed anything. The letter ends at 100 + 800 = 900, and
    // that millisecond already counts as passed.
    EXPECT_TRUE(entry.press(key("5"), 100));
    EXPECT_EQ(entry.pendingEndsAt(), 900u);
    EXPECT_FALSE(entry.settle(899));
    EXPECT_TRUE(entry.settle(900));
    EXPECT_EQ(entry.pendingLetter(), "");
    EXPECT_EQ(entry.pendingEndsAt(), std::nullopt);
    EXPECT_FALSE(entry.press(key("right"), 901));  // nothing pending: nothing changes

    // Across the clock's wrap.
    EXPECT_TRUE(entry.press(key("6"), 0xFFFFFF00u));
    // The end wraps round to 0x220: 0xFFFFFF00 plus 800. The second press comes 768 ms after the
    // first, still in time, so m becomes n.
    EXPECT_FALSE(entry.settle(0x100));
    EXPECT_TRUE(entry.press(key("6"), 0x200));
    EXPECT_EQ(entry.text(), "jn");
}

class TypingPhoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        phone.setListener([this](const PhoneEvent& event) {
            // The phone reports other kinds of events too, such as requests and keys; these tests
            // compare just the text lines.
            if (event.kind == PhoneEvent::Kind::Text) shown.push_back(formatPhoneEvent(event));
        });
        handle = bus.open(phone.p2kPath());
    }

    void press(std::string_view name) {
        const std::uint8_t code = phonekeys::keyNamed(name)->p2kCode;
        // Eight setup bytes, eight of P2K header, the key code and two trailing zeros. The 9
        // counts the header and the one data byte.
        const std::array<std::uint8_t, 19> request = {0x41, 0x02, 0, 0, 0x08, 0, 9,    0, 0, 1,
                                                      0,    0x13, 0, 1, 0,    0, code, 0, 0};
        std::array<std::uint8_t, 16> output{};
        bus.controlRequest(handle, request, output, 5000);
    }

    // Members are built in this order: the bus needs the clock, and the phone is a reference into
    // the bus.
    ManualClock clock{5000};
    VirtualBus bus{clock};
    VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
    usb::DeviceHandle handle = usb::kInvalidHandleValue;
    std::vector<std::string> shown;
};

TEST_F(TypingPhoneTest, TellsWhatItShowsAndEndsTheLetterOnTheBussClock) {
    // Requests must cost no time here, or the presses themselves would shift the time-out's exact
    // edge.
    bus.setRequestCostMs(0);
    press("star");
    press("4");
    press("4");
    clock.advance(kPhoneTapTimeoutMs - 1);
    bus.dispatchNotices();
    EXPECT_EQ(phone.pendingLetter(), "H");
    clock.advance(1);
    bus.dispatchNotices();  // the letter's end is an event of the bus
    EXPECT_EQ(phone.pendingLetter(), "");
    EXPECT_EQ(bus.msUntilDue(), std::nullopt);
    press("right");  // nothing pending: nothing to tell
    press("3");
    // No dispatch follows, so the overdue letter is still pending when the next press arrives.
    clock.advance(5000);
    press("3");  // the letter before ended by time; the window hears that first
    EXPECT_EQ(phone.typedText(), "HDD");
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "text \"\" upper",
                         "text \"\" pending \"G\" upper",
                         "text \"\" pending \"H\" upper",
                         "text \"H\" upper",
                         "text \"H\" pending \"D\" upper",
                         "text \"HD\" upper",
                         "text \"HD\" pending \"D\" upper",
                     }));
}

TEST_F(TypingPhoneTest, KeepsItsWholeTextWhateverItsRecordsKeepAndAcrossAPlug) {
    bus.setRequestCostMs(0);
    phone.setRecordWindow(4);
    // Alternating keys makes each press end the letter before it, so ten presses give ten letters.
    for (int i = 0; i < 10; ++i) press(i % 2 == 0 ? "2" : "3");
    press("right");
    EXPECT_EQ(phone.typedText(), "adadadadad");
    EXPECT_LT(phone.keys().size(), 8u);

    phone.plug(PhoneMode::P2K);
    EXPECT_EQ(phone.typedText(), "adadadadad");
}

}  // namespace
}  // namespace dialdeck::sim
