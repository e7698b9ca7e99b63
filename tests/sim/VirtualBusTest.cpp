/*
 * Drives the simulated USB bus and the phones plugged into it through device handles, the way a
 * host would. In P2K mode a command request queues a reply, a status request tells how many
 * replies wait and how long they are, and a fetch takes them off the queue. In modem mode, AT
 * lines written to a port can make the phone leave and return, which watches hear when notices are
 * dispatched. Apart from the last test, time is a manual clock moved by request costs, wait limits
 * and explicit advances, so durations are checked to the millisecond. Injected faults cover the
 * failing paths.
 */
#include "host/sim/VirtualBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The setup header, the P2K header, the data and two trailing zero bytes. Built in place: GCC
// 12 at -O2 takes a vector growing by insert for an access out of bounds (-Warray-bounds).
Bytes Command(std::uint16_t sequence, std::uint16_t command, const Bytes& data) {
    // Both length fields below hold one byte, so data may have at most 247 bytes. One data byte
    // gives lengths 9 and 1 and a request of 19 bytes.
    const auto n = data.size();
    const std::array<std::uint8_t, 16> header = {0x41,
                                                 0x02,
                                                 0x00,
                                                 0x00,
                                                 0x08,
                                                 0x00,
                                                 static_cast<std::uint8_t>(n + 8),
                                                 0x00,
                                                 static_cast<std::uint8_t>(sequence >> 8),
                                                 static_cast<std::uint8_t>(sequence),
                                                 static_cast<std::uint8_t>(command >> 8),
                                                 static_cast<std::uint8_t>(command),
                                                 0x00,
                                                 static_cast<std::uint8_t>(n),
                                                 0x00,
                                                 0x00};
    Bytes request(header.size() + n + 2, 0x00);
    std::copy(header.begin(), header.end(), request.begin());
    std::copy(data.begin(), data.end(), request.begin() + header.size());
    return request;
}

// The top bit of 0xC1 makes this a device-to-host request, unlike the 0x41 of a command. It asks
// for 8 bytes.
Bytes Status() {
    return {0xC1, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00};
}

// The setup header carries the length low byte first, while the P2K header in Command puts the
// high byte first.
Bytes Fetch(std::uint8_t count, std::uint16_t length) {
    return {0xC1,
            0x01,
            count,
            0x00,
            0x08,
            0x00,
            static_cast<std::uint8_t>(length),
            static_cast<std::uint8_t>(length >> 8),
            0x00};
}

class VirtualBusTest : public ::testing::Test {
  protected:
    usb::ControlResult request(usb::DeviceHandle handle, const Bytes& input,
                               std::span<std::uint8_t> output = {}) {
        return bus.controlRequest(handle, input, output, 5000);
    }

    // Declared before the bus, which is built with it and must not outlive it.
    ManualClock clock;
    VirtualBus bus{clock};
};

TEST_F(VirtualBusTest, StatusCountsReadyRepliesAndFetchHandsThemOver) {
    VirtualPhone& phone = bus.plugPhone();
    phone.setReply(0x0022, {0xAA, 0xBB, 0xCC});
    const usb::DeviceHandle h = bus.open(phone.p2kPath());
    ASSERT_NE(h, usb::kInvalidHandleValue);

    // Command 0x0013 is a key press: its data byte lands in keys(), and its reply carries one data
    // byte although none was set.
    EXPECT_EQ(request(h, Command(7, 0x0013, {0x05})).outcome, usb::RequestOutcome::Completed);
    EXPECT_EQ(request(h, Command(8, 0x0022, {})).outcome, usb::RequestOutcome::Completed);
    EXPECT_EQ(phone.keys(), Bytes{0x05});

    std::array<std::uint8_t, 4101> reply{};
    EXPECT_EQ(request(h, Status(), reply).bytesReturned, 8u);
    EXPECT_EQ(reply[5], 2);                        // reply count
    EXPECT_EQ(reply[6] << 8 | reply[7], 13 + 15);  // 12 + data, per reply

    // Asks for 36 bytes and gets them all: 4 in front, then 14 plus the data for each reply, which
    // is 15 and 17. That is two more per reply than the status counted.
    const auto fetched = request(h, Fetch(2, 2 * 2 + 28 + 4), reply);
    EXPECT_EQ(fetched.bytesReturned, 4u + 15 + 17);
    // The first reply starts at index 4, which puts its data at 4 + 14 = 18. The second starts at
    // 4 + 15 = 19, hence the offsets from 19 below.
    EXPECT_EQ(reply[6] << 8 | reply[7], 7);       // sequence echoed
    EXPECT_EQ(reply[8] << 8 | reply[9], 0x0013);  // command echoed
    EXPECT_EQ(reply[14] << 8 | reply[15], 1);     // data length
    EXPECT_EQ(reply[18], 0x00);
    EXPECT_EQ(reply[19 + 10] << 8 | reply[19 + 11], 3);  // the second reply's data length
    EXPECT_EQ(reply[19 + 14], 0xAA);
    EXPECT_EQ(phone.queuedReplies(), 0u);
}

TEST_F(VirtualBusTest, AnInRequestNeverWritesPastItsBuffer) {
    VirtualPhone& phone = bus.plugPhone();
    phone.setReply(0x0022, Bytes(100, 0x11));
    const usb::DeviceHandle h = bus.open(phone.p2kPath());
    request(h, Command(1, 0x0022, {}));

    std::array<std::uint8_t, 24> reply{};
    // A marker that the replies do not contain, so a write past the span would show.
    reply.fill(0xEE);
    const auto status = request(h, Status(), std::span(reply).first(6));
    EXPECT_EQ(status.bytesReturned, 6u);
    EXPECT_EQ(reply[6], 0xEE);
    // The length field asks for far more than the span holds, and the reply would fill 118 bytes.
    // The span's 20 bytes are what limits the copy.
    const auto fetched = request(h, Fetch(1, 0xFFFF), std::span(reply).first(20));
    EXPECT_EQ(fetched.bytesReturned, 20u);
    EXPECT_EQ(reply[20], 0xEE);
}

TEST_F(VirtualBusTest, ARequestThatNeverCompletesCostsTheWaitLimitAndIsCancelled) {
    VirtualPhone& phone = bus.plugPhone();
    const usb::DeviceHandle h = bus.open(phone.p2kPath());
    // The fault waits for a status request, so the command sent first completes and leaves it in
    // place.
    phone.injectOn(RequestKind::Status, Fault::NeverCompletes);
    const std::uint32_t start = clock.tickCount();

    EXPECT_EQ(request(h, Command(1, 0x0013, {0x01})).outcome, usb::RequestOutcome::Completed);
    const auto timedOut = request(h, Status());
    EXPECT_EQ(timedOut.outcome, usb::RequestOutcome::TimedOut);
    EXPECT_FALSE(timedOut.callAccepted);
    EXPECT_EQ(clock.tickCount() - start, 1u + 1u + 5000u);  // two request costs and the limit
    EXPECT_EQ(bus.cancelledRequests(), 1);
    // The timed-out request was cancelled rather than left behind, so nothing can still write into
    // the caller's buffer.
    EXPECT_EQ(bus.pendingRequests(), 0);
    EXPECT_EQ(request(h, Status()).outcome, usb::RequestOutcome::Completed);  // spent
}

TEST_F(VirtualBusTest, AVanishingPhoneFailsLaterRequestsAndItsHandleStillCloses) {
    VirtualPhone& phone = bus.plugPhone();
    const std::string firstId = phone.p2kId();
    const usb::DeviceHandle h = bus.open(phone.p2kPath());
    // The count includes the request it strikes: the command is the first, and the phone vanishes
    // during the status request.
    phone.vanishAtRequest(2);

    EXPECT_EQ(request(h, Command(1, 0x0013, {0x01})).outcome, usb::RequestOutcome::Completed);
    EXPECT_EQ(request(h, Status()).outcome, usb::RequestOutcome::WaitFailed);
    EXPECT_EQ(phone.mode(), PhoneMode::Gone);
    EXPECT_EQ(request(h, Status()).outcome, usb::RequestOutcome::WaitFailed);
    EXPECT_EQ(phone.requests().size(), 2u);  // the third never reached it
    EXPECT_TRUE(bus.presentDevices(usb::DeviceKind::P2KInterface).empty());

    // A handle outlives its phone and still has to be closed, once.
    EXPECT_TRUE(bus.close(h));
    EXPECT_FALSE(bus.close(h));
    EXPECT_FALSE(bus.everyHandleClosedOnce());  // a second close was tried

    phone.plug(PhoneMode::P2K);
    // Plugging in again gives a new id, so the two appearances can be told apart.
    EXPECT_NE(phone.p2kId(), firstId);
}

TEST_F(VirtualBusTest, HandlesAreCountedAndOpenAndCloseFaultsHold) {
    VirtualPhone& phone = bus.plugPhone();
    // The fault is used up by one open, so the same path opens two lines later.
    phone.inject(Fault::OpenFails);
    EXPECT_EQ(bus.open(phone.p2kPath()), usb::kInvalidHandleValue);
    EXPECT_EQ(bus.open("no such path"), usb::kInvalidHandleValue);
    const usb::DeviceHandle h = bus.open(phone.p2kPath());
    ASSERT_NE(h, usb::kInvalidHandleValue);
    // Zero differs from the invalid value, yet it is no handle either; closing it fails below.
    EXPECT_NE(h, 0u);

    phone.inject(Fault::CloseFails);
    // A failed close leaves the handle open, and the caller must try again.
    EXPECT_FALSE(bus.close(h));
    EXPECT_EQ(bus.openHandles(), 1);
    EXPECT_TRUE(bus.close(h));
    EXPECT_FALSE(bus.close(0));
    // Failed attempts are not counted: three opens and three closes were tried, and one of each
    // succeeded. The failed ones do not spoil everyHandleClosedOnce either.
    EXPECT_EQ(bus.opens(), 1);
    EXPECT_EQ(bus.closes(), 1);
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

TEST_F(VirtualBusTest, ListenerLinesAreExact) {
    std::vector<std::string> lines;
    // The phone starts unplugged so that the listener is in place before the first mode change.
    VirtualPhone& phone = bus.plugPhone(PhoneMode::Gone);
    phone.setListener([&](const PhoneEvent& e) { lines.push_back(formatPhoneEvent(e)); });

    phone.plug(PhoneMode::Modem);
    const usb::DeviceHandle port = bus.open(phone.modemPath());
    const std::string text = "ATZ\r\nAT+Mode=8\r\n";
    bus.writeFile(port, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // The write already made the phone leave. This step brings it back in P2K mode, without which
    // the next open would find no interface.
    bus.advance();
    const usb::DeviceHandle h = bus.open(phone.p2kPath());
    request(h, Command(1, 0x0013, {0x2c}));

    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "mode modem", "at ATZ", "at AT+Mode=8", "mode gone", "mode p2k",
                  "request 41 02 00 00 08 00 09 00 00 01 00 13 00 01 00 00 2c 00 00", "key 0x2c"}));
    EXPECT_EQ(phone.atLines(), (std::vector<std::string>{"ATZ", "AT+Mode=8"}));

    // The text line reads back as what the phone shows: its quotes and backslashes marked.
    PhoneEvent shown;
    shown.kind = PhoneEvent::Kind::Text;
    // Besides quotes and backslashes, the control byte 0x1b comes out as the four characters \x1b,
    // while the two bytes of the UTF-8 letter pass unchanged.
    shown.text = "zG\".\\\x1b\xc3\xa4\"";
    shown.pending = "\"";
    EXPECT_EQ(formatPhoneEvent(shown), "text \"zG\\\".\\\\\\x1b\xc3\xa4\" pending \"\\\"\"");
}

// A phone that takes key presses for days keeps only its latest records; a test can keep all.
TEST_F(VirtualBusTest, RecordsKeepAWindowOfTheLatestEntriesUnlessToldToKeepAll) {
    VirtualPhone& phone = bus.plugPhone();
    const usb::DeviceHandle h = bus.open(phone.p2kPath());
    const auto press = [&](std::size_t times) {
        for (std::size_t i = 0; i < times; ++i) {
            // The key is the press number modulo 10, so the last entries show which presses were
            // kept.
            request(h, Command(static_cast<std::uint16_t>(i), 0x0013,
                               {static_cast<std::uint8_t>(i % 10)}));
        }
    };
    const std::size_t presses = 5 * kDefaultRecordWindow + 3;
    press(presses);
    EXPECT_GE(phone.keys().size(), kDefaultRecordWindow);
    // Records may grow beyond the window before old ones are dropped, but stay below twice its
    // size. The tests check this range, not an exact size.
    EXPECT_LT(phone.keys().size(), 2 * kDefaultRecordWindow);
    EXPECT_LT(phone.requests().size(), 2 * kDefaultRecordWindow);
    EXPECT_EQ(phone.keys().back(), (presses - 1) % 10);  // the latest are the ones kept
    // Index 16 is the first data byte, after eight setup bytes and eight of P2K header.
    EXPECT_EQ(phone.requests().back()[16], (presses - 1) % 10);
    phone.clearRecords();
    // No value means no limit. The records were cleared first, so the sizes below count this run
    // alone.
    phone.setRecordWindow(std::nullopt);
    press(presses);
    EXPECT_EQ(phone.keys().size(), presses);
    EXPECT_EQ(phone.requests().size(), presses);

    phone.clearRecords();
    phone.setRecordWindow(3);
    press(10);
    // Fewer than three keys would make end() - 3 below invalid, so this check stops the test.
    ASSERT_GE(phone.keys().size(), 3u);
    EXPECT_LT(phone.keys().size(), 6u);
    EXPECT_EQ(Bytes(phone.keys().end() - 3, phone.keys().end()), (Bytes{7, 8, 9}));
}

class ModemTest : public VirtualBusTest {
  protected:
    void SetUp() override {
        phone = &bus.plugPhone(PhoneMode::Modem);
        port = bus.open(phone->modemPath());
        // Set after the plug, so pendingCalls starts at 0. The callback merely counts; the tests
        // deliver the notices themselves through dispatchNotices.
        bus.setNoticesPendingCallback([this] { ++pendingCalls; });
        for (const usb::DeviceKind kind :
             {usb::DeviceKind::P2KInterface, usb::DeviceKind::ModemPort}) {
            watches.push_back(bus.watch(kind, [this, kind](usb::TDeviceChangeKind change) {
                heard.emplace_back(kind == usb::DeviceKind::P2KInterface ? "p2k" : "usb", change);
            }));
        }
        // Delivers and discards the notices of plugging in, so heard holds just what a test
        // causes.
        bus.dispatchNotices();
        heard.clear();
    }

    usb::WriteResult write(const std::string& text) {
        return bus.writeFile(
            port, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    VirtualPhone* phone = nullptr;
    usb::DeviceHandle port = 0;
    int pendingCalls = 0;
    // Derived members are destroyed before those of the base class, so the watches go before the
    // bus they watch.
    std::vector<std::unique_ptr<usb::DeviceWatch>> watches;
    std::vector<std::pair<std::string, usb::TDeviceChangeKind>> heard;
};

TEST_F(ModemTest, ModeEightLeavesAsAModemAndComesBackInP2KMode) {
    EXPECT_EQ(bus.commBaudRate(port), 115200u);
    const auto result = write("AT+Mode=8\r\n");
    EXPECT_TRUE(result.ok);
    // Nine characters and the line end. The write succeeds in full although the phone leaves
    // because of it.
    EXPECT_EQ(result.written, 11u);
    EXPECT_EQ(phone->mode(), PhoneMode::Gone);
    EXPECT_EQ(bus.commBaudRate(port), std::nullopt);  // the handle stays, the port is dead
    EXPECT_EQ(pendingCalls, 1);

    bus.dispatchNotices();
    // Just the USB device goes away, since a phone in modem mode has no P2K interface to remove.
    EXPECT_EQ(heard, (decltype(heard){{"usb", usb::TDeviceChangeKind::dcRemove}}));
    EXPECT_EQ(bus.msUntilDue(), 300u);

    // One millisecond short of the 300, dispatching must change nothing. The return is due exactly
    // at 300.
    clock.advance(299);
    bus.dispatchNotices();
    EXPECT_EQ(phone->mode(), PhoneMode::Gone);
    clock.advance(1);
    bus.dispatchNotices();
    EXPECT_EQ(phone->mode(), PhoneMode::P2K);
    // In P2K mode the phone is both a USB device and a P2K interface, so one return gives two
    // arrivals, the device first.
    EXPECT_EQ(heard, (decltype(heard){{"usb", usb::TDeviceChangeKind::dcRemove},
                                      {"usb", usb::TDeviceChangeKind::dcArrival},
                                      {"p2k", usb::TDeviceChangeKind::dcArrival}}));
    EXPECT_EQ(bus.msUntilDue(), std::nullopt);
}

TEST_F(ModemTest, OtherModesAreAcknowledgedAndIgnored) {
    // The last piece has no line end, so it counts among the 12 + 12 + 5 = 29 bytes written but is
    // not yet a line.
    EXPECT_TRUE(write("AT+Mode=22\r\nAT+Mode=24\r\nAT+Mo").ok);
    EXPECT_EQ(phone->mode(), PhoneMode::Modem);
    EXPECT_EQ(phone->atLines(), (std::vector<std::string>{"AT+Mode=22", "AT+Mode=24"}));
    EXPECT_EQ(bus.msUntilDue(), std::nullopt);
    EXPECT_EQ(phone->written().size(), 29u);
}

TEST_F(ModemTest, AStalledWriteIsBoundedEvenWithoutATimeOut) {
    // Lasts for both writes below; a fault injected without kForever is spent after one use.
    phone->inject(Fault::WriteNeverCompletes, kForever);
    // All zeros means the port sets no time-out, so the bus falls back on its own limit of 3000
    // ms.
    usb::CommTimeouts none{};
    ASSERT_TRUE(bus.setCommTimeouts(port, none));
    std::uint32_t start = clock.tickCount();
    const auto stalled = write("AT\r\n");
    EXPECT_FALSE(stalled.ok);
    EXPECT_EQ(stalled.written, 0u);
    EXPECT_EQ(clock.tickCount() - start, 3000u);

    // The fifth value bounds a write, which now ends after 250 ms instead of 3000.
    ASSERT_TRUE(bus.setCommTimeouts(port, {0, 0, 250, 0, 250}));
    start = clock.tickCount();
    EXPECT_FALSE(write("AT\r\n").ok);
    EXPECT_EQ(clock.tickCount() - start, 250u);
    EXPECT_TRUE(phone->atLines().empty());
}

TEST_F(ModemTest, TimeOutsAreKeptPerPortAndTheirFaultsHold) {
    const auto initial = bus.getCommTimeouts(port);
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->readTotalTimeoutConstant, 1000u);

    const usb::CommTimeouts wanted{0, 0, 40, 0, 40};
    // A second handle on the same port sees what was set through the first.
    const usb::DeviceHandle second = bus.open(phone->modemPath());
    EXPECT_TRUE(bus.setCommTimeouts(port, wanted));
    EXPECT_EQ(bus.getCommTimeouts(second), wanted);

    // Here the call reports success yet the old values stay, so a caller learns the truth only by
    // reading them back.
    phone->inject(Fault::IgnoresTimeouts);
    EXPECT_TRUE(bus.setCommTimeouts(port, {}));
    EXPECT_EQ(bus.getCommTimeouts(port), wanted);

    phone->inject(Fault::SetTimeoutsFails);
    EXPECT_FALSE(bus.setCommTimeouts(port, {}));
    phone->inject(Fault::GetTimeoutsFails);
    // The failed read is spent at once, and the next shows that the failed set changed nothing.
    EXPECT_EQ(bus.getCommTimeouts(port), std::nullopt);
    EXPECT_EQ(bus.getCommTimeouts(port), wanted);

    // The handle remains but no longer reaches a port, so reads and writes through it fail.
    phone->unplug();
    EXPECT_EQ(bus.getCommTimeouts(port), std::nullopt);
    EXPECT_FALSE(write("AT\r\n").ok);
}

TEST(SteadyClock, SleepPassesRealTime) {
    SteadyClock steady;
    const std::uint32_t start = steady.tickCount();
    steady.sleep(2);
    // Just a lower bound, because a real sleep may last longer. The unsigned difference also holds
    // across a wrap of the tick count.
    EXPECT_GE(steady.tickCount() - start, 2u);
}

}  // namespace
}  // namespace dialdeck::sim
