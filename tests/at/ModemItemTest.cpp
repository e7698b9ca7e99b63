/*
 * Runs a TMotoATModemItem against a virtual phone in modem mode and checks its answers, the bytes
 * that reach the phone and the exact order of its reports. Injected faults make chosen bus
 * operations fail, and time is read from the manual clock, so stalls cost no real waiting. Opening
 * an item files reports of its own, so tests that look at a later step open first, clear the list
 * and only then act.
 */
#include <gtest/gtest.h>

#include "AtFixture.h"

namespace dialdeck::at::testing {
namespace {

using sim::Fault;
using sim::PhoneMode;

// The phone is plugged in before the item is built from its record, so the order of these members
// matters. Both the item and the phone reference go before the base fixture's bus and report list,
// which the item may still use while it is destroyed.
class ModemItemTest : public AtFixture {
  protected:
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::Modem);
    TMotoATModemItem item{bus, modemRecord(phone)};

    void SetUp() override { item.SetOnDebugEvent(recorder()); }
};

TEST_F(ModemItemTest, NewItemIsClosedAndSaysNothing) {
    EXPECT_FALSE(item.IsOpen());
    EXPECT_EQ(item.TimeOut(), 0u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ModemItemTest, OpenWritesItsTimeOutFirstAndLeavesAllFiveFieldsZero) {
    // The port must start with a time-out other than zero, or the zeros found after Open would
    // prove nothing.
    ASSERT_NE(phone.portTimeouts()->readTotalTimeoutConstant, 0u);

    EXPECT_TRUE(item.Open());

    EXPECT_EQ(reports, (std::vector<Report>{info("Phone Set TimeOut"), info("Open Phone")}));
    EXPECT_EQ(*phone.portTimeouts(), usb::CommTimeouts{});
    EXPECT_TRUE(item.IsOpen());
}

TEST_F(ModemItemTest, SecondOpenAnswersTrueSilently) {
    ASSERT_TRUE(item.Open());
    reports.clear();
    // Counted after the first open, so an equal count later shows that the second call never
    // reached the bus.
    const int opens = bus.opens();

    EXPECT_TRUE(item.Open());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(bus.opens(), opens);
}

TEST_F(ModemItemTest, OpenOfAPortThatAlreadyHoldsTheTimeOutOnlyOpens) {
    ASSERT_TRUE(item.Open());  // leaves the port at 0
    ASSERT_TRUE(item.Close());
    reports.clear();

    // The port still holds 0 from the first session, which is what the item wants, so there is no
    // time-out report this time.
    ASSERT_TRUE(item.Open());
    EXPECT_EQ(reports, (std::vector<Report>{info("Open Phone")}));
}

TEST_F(ModemItemTest, OpenThatFails) {
    phone.inject(Fault::OpenFails);
    EXPECT_FALSE(item.Open());
    EXPECT_EQ(reports, (std::vector<Report>{error("Open Phone Failed")}));
    EXPECT_EQ(item.Handle(), 0u);
}

// A host that answers every open with 0, which is never a handle.
class ZeroHandleBus : public sim::VirtualBus {
  public:
    using VirtualBus::VirtualBus;
    usb::DeviceHandle open(const std::string&) override { return 0; }
};

TEST_F(ModemItemTest, AnOpenThatGivesNoHandleFails) {
    ZeroHandleBus zeroBus{clock};
    TMotoATModemItem zeroItem{zeroBus, modemRecord(zeroBus.plugPhone(PhoneMode::Modem))};
    zeroItem.SetOnDebugEvent(recorder());
    EXPECT_FALSE(zeroItem.Open());
    EXPECT_EQ(zeroItem.Handle(), 0u);
    EXPECT_EQ(reports, (std::vector<Report>{error("Open Phone Failed")}));
}

TEST_F(ModemItemTest, TimeOutWriterReportsEveryOutcome) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        std::uint32_t portHolds;  // set on the port behind the item's back; the item holds 0
        std::uint32_t value;
        std::vector<Report> expected;
        std::uint32_t timeOutAfter;
    };
    // A value the port already holds is neither written nor reported. In the last row the port
    // holds 40 and ignores the 250, so the read-back gives 40: the call reports a failure, yet the
    // item's time-out moves from 0 to 40.
    const std::vector<Case> cases = {
        {"confirmed", {}, 0, 250, {info("Phone Set TimeOut")}, 250},
        {"already equal", {}, 0, 0, {}, 0},
        {"set refused", {Fault::SetTimeoutsFails}, 0, 250, {error("Phone Set TimeOut Failed")}, 0},
        // The item then holds what the port reads back: neither its old value nor the new one.
        {"port keeps its own",
         {Fault::IgnoresTimeouts},
         40,
         250,
         {error("Phone Set TimeOut Failed")},
         40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row plugs in its own phone, so faults and port settings do not carry over to the
        // next one.
        sim::VirtualPhone& p = bus.plugPhone(PhoneMode::Modem);
        TMotoATModemItem i{bus, modemRecord(p)};
        ASSERT_TRUE(i.Open());  // port now at 0
        ASSERT_TRUE(bus.setCommTimeouts(i.Handle(), {0, 0, c.portHolds, 0, c.portHolds}));
        i.SetOnDebugEvent(recorder());
        // The previous row's item was destroyed while open and reported "Phone Close" to this same
        // list, so it has to be emptied here.
        reports.clear();
        // Injected last, because the open and the direct write to the port above would otherwise
        // run into the faults.
        for (Fault f : c.faults) p.inject(f);

        i.SetTimeOut(c.value);

        EXPECT_EQ(reports, c.expected);
        EXPECT_EQ(i.TimeOut(), c.timeOutAfter);
    }
}

TEST_F(ModemItemTest, TimeOutReadBackRefused) {
    ASSERT_TRUE(item.Open());
    reports.clear();
    // Two refused reads still give a single report, and the item keeps its old value because it
    // could not learn what the port holds.
    phone.inject(Fault::GetTimeoutsFails, 2);  // the first read and the read-back

    item.SetTimeOut(500);
    EXPECT_EQ(reports,
              (std::vector<Report>{error("Phone Set TimeOut Failed - Error Get TimeOut")}));
    EXPECT_EQ(item.TimeOut(), 0u);
}

TEST_F(ModemItemTest, TimeOutOnClosedItemFailsAndKeepsTheOldValue) {
    item.SetTimeOut(700);
    EXPECT_EQ(reports, (std::vector<Report>{error("Phone Set TimeOut Failed")}));
    EXPECT_EQ(item.TimeOut(), 0u);
}

TEST_F(ModemItemTest, SwitchModeSendsTheModeCommandsWithTheirReportsInOrder) {
    ASSERT_TRUE(item.Open());
    reports.clear();

    EXPECT_TRUE(item.SwitchMode(0));

    // The reports run from the inside out: the write, marked as a sub-report, then the command,
    // then the switch.
    EXPECT_EQ(reports, (std::vector<Report>{info("Phone Write Data", true),
                                            info("Phone Send Command"), info("Phone Switch")}));
    EXPECT_EQ(phone.atLines(), (std::vector<std::string>{"AT+Mode=8"}));
}

TEST_F(ModemItemTest, SelectorsOneAndTwoAndAnUnknownSelector) {
    ASSERT_TRUE(item.Open());
    phone.clearRecords();
    reports.clear();

    // An unknown selector is turned down before anything is sent, so there is neither a report nor
    // a byte on the port.
    EXPECT_FALSE(item.SwitchMode(3));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(phone.written().empty());

    item.SwitchMode(1);
    item.SwitchMode(2);
    EXPECT_EQ(phone.atLines(), (std::vector<std::string>{"AT+Mode=22", "AT+Mode=24"}));
    EXPECT_EQ(phone.mode(), PhoneMode::Modem);
}

TEST_F(ModemItemTest, CommandLinesEndInCrLf) {
    ASSERT_TRUE(item.Open());
    phone.clearRecords();

    // An empty command is still a line: its two end bytes go out and the call succeeds.
    EXPECT_TRUE(item.SendCommand(""));
    EXPECT_EQ(phone.written(), (std::vector<std::uint8_t>{'\r', '\n'}));

    phone.clearRecords();
    EXPECT_TRUE(item.SendCommand("AT+Mode=8"));
    EXPECT_EQ(std::string(phone.written().begin(), phone.written().end()), "AT+Mode=8\r\n");
}

TEST_F(ModemItemTest, OperationsOnAClosedItemFailWithTheirMessages) {
    EXPECT_FALSE(item.Close());
    EXPECT_EQ(item.Write(reinterpret_cast<const std::uint8_t*>("AT"), 2), 0u);
    EXPECT_FALSE(item.SendCommand("AT"));
    EXPECT_FALSE(item.SwitchMode(0));

    // Each layer adds its own failure to those below it. Close and Write give one report each,
    // SendCommand two and SwitchMode three, which makes the seven here.
    EXPECT_EQ(reports, (std::vector<Report>{
                           error("Close Phone Failed"),
                           error("Phone Write Data Failed", true),
                           error("Phone Write Data Failed", true),
                           error("Phone Send Command Failed"),
                           error("Phone Write Data Failed", true),
                           error("Phone Send Command Failed"),
                           error("Phone Switch Mode Failed - Error Send Command"),
                       }));
}

TEST_F(ModemItemTest, ADeadPortIsClosedInsideIsOpen) {
    ASSERT_TRUE(item.Open());
    reports.clear();
    phone.unplug();

    // IsOpen does more than answer: on finding the port dead it closes it, reports that and sets
    // the handle to 0. The checks below depend on this call having been made.
    EXPECT_FALSE(item.IsOpen());
    EXPECT_EQ(reports, (std::vector<Report>{info("Phone Close")}));
    EXPECT_EQ(item.Handle(), 0u);
    EXPECT_EQ(bus.openHandles(), 0);
}

TEST_F(ModemItemTest, CloseThatFailsKeepsTheHandle) {
    ASSERT_TRUE(item.Open());
    reports.clear();
    phone.inject(Fault::CloseFails);

    EXPECT_FALSE(item.Close());
    EXPECT_EQ(reports, (std::vector<Report>{error("Close Phone Failed")}));
    // The item gives up its handle only when the close succeeds, so after a refused one it still
    // counts as open.
    EXPECT_TRUE(item.IsOpen());
}

TEST_F(ModemItemTest, AWriteTheDeviceNeverCompletesEndsWithinTheBound) {
    ASSERT_TRUE(item.Open());  // time-out 0: no write time-out on the port
    reports.clear();
    phone.inject(Fault::WriteNeverCompletes);
    const std::uint32_t before = clock.tickCount();

    EXPECT_FALSE(item.SendCommand("AT+Mode=8"));

    // With no time-out on the port, only the host's own bound can end this write. The unsigned
    // difference stays right even if the tick count wraps.
    EXPECT_LE(clock.tickCount() - before, bus.writeBoundMs());
    EXPECT_EQ(reports, (std::vector<Report>{error("Phone Write Data Failed", true),
                                            error("Phone Send Command Failed")}));
}

TEST_F(ModemItemTest, AWriteThatEndsEarlyAnswersItsCountAndTheCommandCountsAsSent) {
    ASSERT_TRUE(item.Open());
    const std::string line = "AT+Mode=8\r\n";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    phone.setShortWriteBytes(4);
    // The stall ends at the port's write time-out, or at the host's bound when it has none.
    for (const std::uint32_t timeOut : {0u, 250u}) {
        SCOPED_TRACE(timeOut);
        item.SetTimeOut(timeOut);
        // Both records are emptied on each pass, after SetTimeOut, whose own report at 250 would
        // otherwise come first in the list.
        phone.clearRecords();
        reports.clear();
        phone.inject(Fault::WriteEndsEarly);
        const std::uint32_t before = clock.tickCount();

        // Four of the line's 11 bytes are taken. Write returns that count and reports success, so
        // a caller that needs the whole line must compare the count itself.
        EXPECT_EQ(item.Write(bytes, static_cast<std::int32_t>(line.size())), 4u);

        EXPECT_EQ(clock.tickCount() - before, timeOut != 0 ? timeOut : bus.writeBoundMs());
        EXPECT_EQ(reports, (std::vector<Report>{info("Phone Write Data", true)}));
        EXPECT_EQ(std::string(phone.written().begin(), phone.written().end()), "AT+M");
    }

    reports.clear();
    phone.inject(Fault::WriteEndsEarly);
    // SendCommand accepts the partial count of 4 as sent, whereas a write that gives 0, as on a
    // closed item, makes it fail.
    EXPECT_TRUE(item.SendCommand("AT+Mode=8"));
    EXPECT_EQ(reports,
              (std::vector<Report>{info("Phone Write Data", true), info("Phone Send Command")}));
}

TEST_F(ModemItemTest, DestroyingAnOpenItemClosesItsPort) {
    {
        // The fixture's own item is never opened here, so the handle count at the end speaks for
        // this one alone.
        TMotoATModemItem other{bus, modemRecord(phone)};
        other.SetOnDebugEvent(recorder());
        ASSERT_TRUE(other.Open());
        // Cleared just before the scope ends, so what is left afterwards can only come from the
        // destructor.
        reports.clear();
    }
    EXPECT_EQ(reports, (std::vector<Report>{info("Phone Close")}));
    EXPECT_EQ(bus.openHandles(), 0);
}

}  // namespace
}  // namespace dialdeck::at::testing
