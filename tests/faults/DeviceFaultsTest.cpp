// Device faults end to end: the window and both links on the virtual bus, a phone that leaves,
// stalls or answers wrongly while a key press or the modem switch is under way. The window must
// never be blocked past the transport's limits (measured on the manual clock), and only once by a
// phone that stopped answering, must work again once the fault is gone and the phone plugged in
// again, and must close every device exactly once.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "FaultyBus.h"
#include "MemoryTextFiles.h"

namespace dialdeck::faults {
namespace {

using app::testing::assignmentFile;
using app::testing::joinCrLf;
using app::testing::MemoryTextFiles;
using sim::Fault;
using sim::PhoneMode;
using sim::RequestKind;

// The longest one key press may block: the command's wait, the polling time with one more
// poll's wait at its end, and the fetch's wait.
constexpr std::uint32_t kKeyPressLimitMs = 5000 + 2000 + 5000 + 5000;
constexpr std::uint8_t kF1KeyCode = 0x01;  // F1 names row One: key index 1, key code 0x01

// The window over files in memory and a faulty bus on a manual clock. F1 is the Key of row One.
class DeviceFaultsTest : public ::testing::Test {
  protected:
    DeviceFaultsTest() {
        files.files["Items.itm"] = joinCrLf({"F1", "F2"});
        files.files["itemindex.itm"] = assignmentFile("saved", {{1, "F1"}});
        form = std::make_unique<app::TForm1>(
            files, bus, [this](const QString&, const QString& text) { errors.push_back(text); });
        form->show();
    }

    // Every device closed exactly once once the window has gone.
    void TearDown() override {
        form.reset();
        EXPECT_TRUE(bus.everyHandleClosedOnce());
        EXPECT_EQ(bus.openHandles(), 0);
        EXPECT_TRUE(errors.empty());
    }

    sim::VirtualPhone& attachPhone() {
        sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
        bus.dispatchNotices();
        return phone;
    }

    // F1 typed into the edit box; how long the window was blocked, on the clock.
    std::uint32_t pressF1() {
        const std::uint32_t start = clock.tickCount();
        QTest::keyClick(form->Edit1, Qt::Key_F1);
        return clock.tickCount() - start;
    }

    bool firstPhoneOpen() const { return form->phoneSession().phoneOpen(); }

    QString cableLine() {
        form->Timer1Timer();
        return form->Label25->text();
    }

    sim::ManualClock clock;
    FaultyBus bus{clock};
    MemoryTextFiles files;
    std::vector<QString> errors;
    std::unique_ptr<app::TForm1> form;  // made last, so it goes before the bus
};

struct Stall {
    const char* what;
    std::function<void(FaultyBus&, sim::VirtualPhone&, sim::ManualClock&)> arm;
    std::uint32_t blockedMs;  // on the clock; every control request costs the bus 1 ms
};

TEST_F(DeviceFaultsTest, AStallingPhoneBlocksTheWindowOnceNoLongerThanTheLimits) {
    const Stall stalls[] = {
        {"never answers",
         [](auto&, auto& phone, auto&) { phone.inject(Fault::NeverCompletes, sim::kForever); },
         // the command times out (it still counts as written), then one poll's wait ends past
         // the polling time
         1 + 5000 + 1 + 5000},
        {"never answers, the driver takes every request",
         [](auto&, auto& phone, auto&) {
             phone.inject(Fault::NeverCompletesAccepted, sim::kForever);
         },
         1 + 5000 + 1 + 5000},
        {"reply count 3 for ever",
         [](auto&, auto& phone, auto&) { phone.inject(Fault::ReplyCountThree, sim::kForever); },
         1 + 2001},
        {"no reply ever turns ready",
         [](auto&, auto& phone, auto&) { phone.inject(Fault::ReplyNever, sim::kForever); },
         1 + 2001},
        {"every wait fails",
         [](auto&, auto& phone, auto&) { phone.inject(Fault::WaitFails, sim::kForever); }, 1},
        {"the fetch never completes",
         [](auto&, auto& phone, auto&) {
             phone.injectOn(RequestKind::Fetch, Fault::NeverCompletes, sim::kForever);
         },
         1 + 1 + 1 + 1 + 5000},
        {"the command times out, then the last poll before the deadline stalls",
         [](FaultyBus& bus, sim::VirtualPhone& phone, sim::ManualClock& clock) {
             phone.injectOn(RequestKind::Command, Fault::NeverCompletes, 1);
             const std::uint32_t deadline = clock.tickCount() + 1 + 5000 + 2000;
             bus.beforeRequest = [&phone, &clock, deadline](std::span<const std::uint8_t> setup) {
                 if (setup[0] == 0xC1 && setup[1] == 0x00 && clock.tickCount() + 1 == deadline) {
                     phone.injectOn(RequestKind::Status, Fault::NeverCompletes, 1);
                 }
             };
         },
         1 + 5000 + 2000 + 5000},
    };
    sim::VirtualPhone& phone = attachPhone();
    ASSERT_TRUE(firstPhoneOpen());
    for (const Stall& stall : stalls) {
        SCOPED_TRACE(stall.what);
        stall.arm(bus, phone, clock);
        const std::size_t keys = phone.keys().size();
        const std::uint32_t blocked = pressF1();
        EXPECT_EQ(blocked, stall.blockedMs);
        EXPECT_LE(blocked, kKeyPressLimitMs);

        // The phone that did not answer is closed: the status lines say so at the next tick,
        // and the repeats of a held key that waited meanwhile cost nothing.
        EXPECT_FALSE(firstPhoneOpen());
        EXPECT_EQ(cableLine(), "Try cable again");
        for (int repeat = 0; repeat < 20; ++repeat) EXPECT_EQ(pressF1(), 0u);

        // Plugged in again with the fault gone, it is opened by its arrival and takes the key.
        phone.clearFaults();
        bus.beforeRequest = nullptr;
        phone.plug(PhoneMode::P2K);
        bus.dispatchNotices();
        ASSERT_TRUE(firstPhoneOpen());
        EXPECT_LE(pressF1(), 10u);
        ASSERT_GT(phone.keys().size(), keys);
        EXPECT_EQ(phone.keys().back(), kF1KeyCode);
    }
    EXPECT_EQ(bus.opens(), 1 + static_cast<int>(std::size(stalls)));
}

TEST_F(DeviceFaultsTest, APhonePulledDuringAKeyPressIsClosedAtOnceAndOpenedWhenItReturns) {
    struct Pull {
        int request;  // the phone leaves as this request reaches it
        std::uint32_t blockedMs;
    };
    // A failed command ends the press; failed status polls go on until the polling time is
    // over; a failed fetch ends it.
    for (const Pull pull : {Pull{1, 1}, Pull{2, 1 + 2001}, Pull{3, 1 + 1 + 1 + 1}}) {
        SCOPED_TRACE(pull.request);
        sim::VirtualPhone& phone = attachPhone();
        ASSERT_TRUE(firstPhoneOpen());
        phone.vanishAtRequest(pull.request);
        EXPECT_EQ(pressF1(), pull.blockedMs);
        EXPECT_EQ(phone.keys().size(), pull.request == 1 ? 0u : 1u);

        // The press that found the device gone closed it, before its removal notice: the
        // status lines say so and a key costs nothing.
        EXPECT_EQ(bus.openHandles(), 0);
        EXPECT_EQ(cableLine(), "Try cable again");
        EXPECT_EQ(pressF1(), 0u);
        bus.dispatchNotices();
        EXPECT_EQ(form->MotoP2KMode1->DeviseList().Count(), 0);
        EXPECT_EQ(bus.openHandles(), 0);
        EXPECT_EQ(cableLine(), "Try cable again");
        EXPECT_EQ(pressF1(), 0u);  // no phone: nothing is sent

        // Plugged again: opened by its arrival, and the key reaches it.
        phone.plug(PhoneMode::P2K);
        bus.dispatchNotices();
        ASSERT_TRUE(firstPhoneOpen());
        phone.clearRecords();
        pressF1();
        EXPECT_EQ(phone.keys(), std::vector<std::uint8_t>{kF1KeyCode});
        phone.unplug();
        bus.dispatchNotices();
        EXPECT_EQ(bus.openHandles(), 0);
    }
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

TEST_F(DeviceFaultsTest, AModemPulledDuringTheSwitchIsClosedOnceAndSwitchedWhenItReturns) {
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::Gone);
    bus.beforeWrite = [&phone] { phone.unplug(); };
    phone.plug(PhoneMode::Modem);
    const std::uint32_t start = clock.tickCount();
    bus.dispatchNotices();  // opened, and pulled as "AT+Mode=8" is written
    EXPECT_EQ(clock.tickCount() - start, 0u);
    EXPECT_TRUE(phone.atLines().empty());
    EXPECT_EQ(bus.openHandles(), 1);  // the item waits for the removal notice

    bus.dispatchNotices();
    EXPECT_EQ(form->MotoATMode1->DeviseList().Count(), 0);
    EXPECT_EQ(bus.openHandles(), 0);

    // Back as a modem: switched, back in P2K mode and opened.
    bus.beforeWrite = nullptr;
    phone.plug(PhoneMode::Modem);
    bus.dispatchNotices();
    EXPECT_EQ(phone.atLines(), std::vector<std::string>{"AT+Mode=8"});
    bus.advance();
    bus.dispatchNotices();
    bus.dispatchNotices();
    EXPECT_TRUE(firstPhoneOpen());
    EXPECT_EQ(cableLine(), "Telephone phound");
}

TEST_F(DeviceFaultsTest, AStalledModemWriteBlocksTheWindowNoLongerThanTheWriteBound) {
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::Gone);
    phone.inject(Fault::WriteNeverCompletes, sim::kForever);
    phone.plug(PhoneMode::Modem);
    const std::uint32_t start = clock.tickCount();
    bus.dispatchNotices();
    EXPECT_EQ(clock.tickCount() - start, bus.writeBoundMs());
    EXPECT_EQ(phone.mode(), PhoneMode::Modem);  // still a modem: nothing was written

    // A later arrival of any USB device tries again; this time the write goes through.
    phone.clearFaults();
    bus.plugMouse();
    bus.dispatchNotices();
    EXPECT_EQ(phone.atLines(), std::vector<std::string>{"AT+Mode=8"});
    bus.dispatchNotices();  // the modem left; its item goes with its handle
    EXPECT_EQ(form->MotoATMode1->DeviseList().Count(), 0);
    EXPECT_EQ(bus.openHandles(), 0);
}

TEST_F(DeviceFaultsTest, TheWindowGoingWithPhonesOpenClosesEachOnce) {
    attachPhone();
    sim::VirtualPhone& second = attachPhone();
    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    modem.inject(Fault::StaysModem, sim::kForever);  // the modem stays open in its item
    bus.dispatchNotices();
    second.unplug();  // gone, its removal never handled
    EXPECT_EQ(bus.openHandles(), 2);
}

}  // namespace
}  // namespace dialdeck::faults
