// The phone session on the virtual bus, with a clock the test drives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "session/PhoneSession.h"

namespace dialdeck::session {
namespace {

using link::TDebugType;
using sim::Fault;
using sim::PhoneMode;

struct Seen {
    std::string link;
    std::string path;
    std::string text;
    TDebugType type;
    bool subError;

    bool operator==(const Seen&) const = default;
};

class PhoneSessionTest : public ::testing::Test {
  protected:
    DebugSink recorder() {
        return [this](const DebugReport& report) {
            seen.push_back({std::string(report.link), std::string(report.devicePath),
                            std::string(report.text), report.type, report.subError});
        };
    }

    sim::ManualClock clock{1000};
    sim::VirtualBus bus{clock};
    std::vector<Seen> seen;
};

// The sink hears both links' items, those listed later too, with the link, the device and the
// item's own text; an empty sink leaves every item without a handler.
TEST_F(PhoneSessionTest, TheSinkHearsEveryItemOfBothLinks) {
    sim::VirtualPhone& first = bus.plugPhone(PhoneMode::P2K);
    PhoneSession session(bus);
    session.setDebugSink(recorder());
    session.servePresent();
    ASSERT_TRUE(session.press(phonekeys::KeyIndex{5}));

    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    bus.dispatchNotices();  // the modem is listed after the sink was set
    const std::string p2k = first.p2kPath();
    const std::string at = modem.modemPath();
    EXPECT_EQ(session.serveModemArrival(), 1u);

    const std::vector<Seen> expected = {
        {"p2k", p2k, "Open Phone", TDebugType::dtInformation, false},
        {"p2k", p2k, "Key Down", TDebugType::dtInformation, false},
        {"modem", at, "Phone Set TimeOut", TDebugType::dtInformation, false},
        {"modem", at, "Open Phone", TDebugType::dtInformation, false},
        {"modem", at, "Phone Write Data", TDebugType::dtInformation, true},
        {"modem", at, "Phone Send Command", TDebugType::dtInformation, false},
        {"modem", at, "Phone Switch", TDebugType::dtInformation, false},
    };
    EXPECT_EQ(seen, expected);

    session.setDebugSink({});
    EXPECT_FALSE(session.phones().OnDebug());
    EXPECT_FALSE(session.phones().DeviseList().GetItem(0)->OnDebugEvent());
    EXPECT_FALSE(session.modems().OnDebug());
}

// The phone in use is the first listed, or the one chosen by its id; with no such phone nothing
// is opened or pressed.
TEST_F(PhoneSessionTest, ThePhoneInUseIsTheFirstOrTheChosenOne) {
    sim::VirtualPhone& first = bus.plugPhone(PhoneMode::P2K);
    sim::VirtualPhone& second = bus.plugPhone(PhoneMode::P2K);
    PhoneSession session(bus);
    ASSERT_EQ(session.presentPhones().size(), 2u);
    EXPECT_EQ(session.phoneInUse()->ModemInfo().Id, first.p2kId());

    session.choosePhone(second.p2kId());
    session.servePhoneArrival();
    EXPECT_TRUE(session.phoneOpen());
    EXPECT_TRUE(session.press(phonekeys::KeyIndex{1}));
    EXPECT_TRUE(first.keys().empty());
    EXPECT_EQ(second.keys().size(), 1u);
    EXPECT_FALSE(session.phones().DeviseList().FindDevise(first.p2kId())->IsOpen());

    session.choosePhone("no such phone");
    EXPECT_EQ(session.phoneInUse(), nullptr);
    EXPECT_FALSE(session.phoneOpen());
    EXPECT_FALSE(session.openPhone());
    EXPECT_FALSE(session.press(phonekeys::KeyIndex{1}));
}

// Every modem that opens is switched; one that does not open, or does not take the line, is
// told of and not counted; the wait ends when the switched phones are back, or at the limit.
TEST_F(PhoneSessionTest, ModemsAreSwitchedAndAwaited) {
    bus.plugPhone(PhoneMode::Modem).inject(Fault::OpenFails);
    bus.plugPhone(PhoneMode::Modem).inject(Fault::WriteNeverCompletes);
    sim::VirtualPhone& good = bus.plugPhone(PhoneMode::Modem);
    PhoneSession session(bus);
    const std::set<std::string> before = session.phoneIds();

    std::vector<SwitchOutcome> outcomes;
    const std::size_t switched = session.serveModemArrival(
        [&](const usb::TUSBDevise&, SwitchOutcome outcome) { outcomes.push_back(outcome); });
    EXPECT_EQ(switched, 1u);
    const std::vector<SwitchOutcome> expected = {SwitchOutcome::NotOpened, SwitchOutcome::Sending,
                                                 SwitchOutcome::NotTaken, SwitchOutcome::Sending,
                                                 SwitchOutcome::Sent};
    EXPECT_EQ(outcomes, expected);

    const auto wait = [this](std::uint32_t ms) {
        if (bus.pendingNotices() > 0) return;
        if (const auto due = bus.msUntilDue()) ms = std::min(ms, *due);
        clock.advance(ms);
    };
    const std::vector<usb::TUSBDevise> back = session.awaitNewPhones(before, 1, wait, 15000);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Id, good.p2kId());

    const std::uint32_t start = clock.tickCount();
    EXPECT_TRUE(session.awaitNewPhones(session.phoneIds(), 1, wait, 2000).empty());
    EXPECT_EQ(clock.tickCount() - start, 2000u);
}

}  // namespace
}  // namespace dialdeck::session
