/*
 * Sends USB control requests through the Linux host to a simulated phone and checks both ends: the
 * result the caller gets and the transfers the phone recorded. A request's input is an 8-byte
 * setup header, followed by the data when the direction is outwards; an answer lands in the output
 * buffer. SetUp() opens the phone, and the tests then go through request() with that handle. They
 * cover a complete key press, short buffers, malformed input, time-outs with cancellation, and a
 * phone that is gone.
 */
#include <chrono>
#include <cstdint>
#include <future>
#include <vector>

#include "HostFixture.h"

namespace dialdeck::hostlinux::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::uint32_t kWaitLimitMs = 5000;

// The three requests of one key press (command 0x0013, key code 0x05, sequence 1), as the
// P2K transport builds them: the command with its two trailing zero bytes, the 9-byte status
// request, and the fetch of a 1-byte reply (count 1, size 13: length 2 + 13 + 4 = 19).
const Bytes kCommand = {0x41, 0x02, 0x00, 0x00, 0x08, 0x00, 0x09, 0x00, 0x00, 0x01,
                        0x00, 0x13, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00};
// The last two header bytes are the length, low byte first: 0x08, 0x00 asks for 8 bytes here, and
// 0x13, 0x00 in kFetch asks for 19. The top bit of the first byte makes 0xC1 a read and 0x41 a
// write.
const Bytes kStatus = {0xC1, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00};
const Bytes kFetch = {0xC1, 0x01, 0x01, 0x00, 0x08, 0x00, 0x13, 0x00, 0x00};

// n must not exceed the size of `bytes`, as nothing here checks it.
Bytes head(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + n);
}

class ControlTransferTest : public HostFixture {
  protected:
    void SetUp() override {
        // The path ends in 8, the same number as the index field (0x08, 0x00) in the request
        // headers.
        handle = host->open("usb:001:005:8");
        ASSERT_NE(handle, usb::kInvalidHandleValue);
        ASSERT_NE(handle, 0u);
    }

    usb::ControlResult request(const Bytes& input, std::span<std::uint8_t> output,
                               std::uint32_t waitLimitMs = kWaitLimitMs) {
        return host->controlRequest(handle, input, output, waitLimitMs);
    }

    usb::DeviceHandle handle = usb::kInvalidHandleValue;
    // Much larger than any answer in these tests, so the header's length decides how much comes
    // back unless a test passes a smaller buffer.
    Bytes reply = Bytes(4101, 0);
};

TEST_F(ControlTransferTest, AKeyPressTravelsToThePhoneAndItsReplyComesBack) {
    phoneUsb.setReplyData({0x5A});
    Bytes writeOutput(5, 0);
    const auto written = request(kCommand, writeOutput);
    EXPECT_EQ(written.outcome, usb::RequestOutcome::Completed);
    EXPECT_TRUE(written.callAccepted);
    // The data went out to the phone, so nothing is returned even though an output buffer was
    // given.
    EXPECT_EQ(written.bytesReturned, 0u);

    const auto status = request(kStatus, reply);
    EXPECT_EQ(status.outcome, usb::RequestOutcome::Completed);
    EXPECT_TRUE(status.callAccepted);
    ASSERT_EQ(status.bytesReturned, 8u);
    EXPECT_EQ(reply[5], 1);  // one reply waits
    // The size is sent high byte first, unlike the header's length: 0x00, 13 is 13.
    EXPECT_EQ(reply[6], 0x00);
    EXPECT_EQ(reply[7], 13);  // of 13 bytes

    const auto fetched = request(kFetch, reply);
    EXPECT_EQ(fetched.outcome, usb::RequestOutcome::Completed);
    ASSERT_EQ(fetched.bytesReturned, 19u);
    EXPECT_EQ(reply[14], 0x00);
    EXPECT_EQ(reply[15], 0x01);
    // The last of the 19 bytes, at index 18, is the one given to setReplyData().
    EXPECT_EQ(reply[18], 0x5A);

    // What the phone saw: the setup headers as sent, the command's header and data without
    // the two trailing bytes that lie beyond its length field, and no interface claim.
    const auto transfers = phoneUsb.transfers();
    ASSERT_EQ(transfers.size(), 3u);
    EXPECT_EQ(transfers[0].setup, head(kCommand, 8));
    // Bytes 8 to 16 are the 9 data bytes that the header's length of 0x09 announces; 17 and 18
    // stay behind.
    EXPECT_EQ(transfers[0].data, Bytes(kCommand.begin() + 8, kCommand.begin() + 17));
    EXPECT_EQ(transfers[1].setup, head(kStatus, 8));
    EXPECT_EQ(transfers[1].data, (Bytes{0, 0, 0, 0, 0, 1, 0, 13}));
    EXPECT_EQ(transfers[2].setup, head(kFetch, 8));
    EXPECT_EQ(transfers[2].data, head(reply, 19));
    EXPECT_EQ(phoneUsb.claims(), 0);

    EXPECT_TRUE(host->close(handle));
    // The first close forgets the handle, so a second one must report failure.
    EXPECT_FALSE(host->close(handle));
}

TEST_F(ControlTransferTest, AnAnswerNeverRunsPastTheOutputBuffer) {
    Bytes memory(16, 0xEE);
    // The header asks for 8 bytes but only 4 are offered. The other 12 bytes of `memory` keep
    // their 0xEE fill as a guard that shows any write past the span.
    const auto result = request(kStatus, std::span(memory).first(4));
    EXPECT_EQ(result.outcome, usb::RequestOutcome::Completed);
    EXPECT_EQ(result.bytesReturned, 4u);
    EXPECT_EQ(Bytes(memory.begin() + 4, memory.end()), Bytes(12, 0xEE));
    // The device was asked for no more than fits.
    const auto transfers = phoneUsb.transfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].setup, (Bytes{0xC1, 0x00, 0x00, 0x00, 0x08, 0x00, 0x04, 0x00}));
}

TEST_F(ControlTransferTest, MalformedRequestsAndForeignHandlesFailWithoutReachingThePhone) {
    // Seven bytes, one short of a setup header.
    const Bytes shortHeader = {0xC1, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08};
    // The length field says 0x20, which is 32 bytes, but only 2 follow. Sending that many would
    // read beyond the input.
    const Bytes overlong = {0x41, 0x02, 0x00, 0x00, 0x08, 0x00, 0x20, 0x00, 0x01, 0x02};
    for (const auto& input : {shortHeader, overlong}) {
        const auto result = request(input, reply);
        EXPECT_EQ(result.outcome, usb::RequestOutcome::WaitFailed);
        EXPECT_FALSE(result.callAccepted);
    }
    EXPECT_EQ(host->controlRequest(handle + 100, kStatus, reply, kWaitLimitMs).outcome,
              usb::RequestOutcome::WaitFailed);
    EXPECT_TRUE(phoneUsb.transfers().empty());
    // The handle is open, but it belongs to a USB device, so the serial port calls have to refuse
    // it.
    EXPECT_FALSE(host->commBaudRate(handle));
    EXPECT_FALSE(host->writeFile(handle, kCommand).ok);
}

TEST_F(ControlTransferTest, AnUnansweredRequestTimesOutAndIsCancelledBeforeReturning) {
    phoneUsb.setStatusAnswered(false);
    const auto start = steady_clock::now();
    const auto result = request(kStatus, reply, 50);
    const auto took = steady_clock::now() - start;
    EXPECT_EQ(result.outcome, usb::RequestOutcome::TimedOut);
    EXPECT_FALSE(result.callAccepted);
    EXPECT_GE(took, milliseconds(45));
    EXPECT_LT(took, milliseconds(1000));
    // Counted right after the return, because a transfer still running could write into `reply`
    // once the caller has it back.
    EXPECT_EQ(phoneUsb.cancelled(), 1);

    // The cancelled request must not spoil the handle: the next one on it completes.
    phoneUsb.setStatusAnswered(true);
    EXPECT_EQ(request(kStatus, reply).outcome, usb::RequestOutcome::Completed);
}

// libusb reads a time-out of 0 as "wait for ever"; a wait limit of 0 is the shortest wait.
TEST_F(ControlTransferTest, AWaitLimitOfZeroNeverWaitsForEver) {
    phoneUsb.setStatusAnswered(false);
    // The request runs on its own thread so that an endless wait becomes a failed test and not a
    // hung run. get() would block in that case, as would the future's destructor, so the pending
    // request has to be answered first.
    auto pending = std::async(std::launch::async, [&] { return request(kStatus, reply, 0); });
    const bool ended = pending.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    if (!ended) phoneUsb.answerPending();  // frees the request that would wait for ever
    const auto result = pending.get();
    ASSERT_TRUE(ended) << "a request with a wait limit of 0 was still waiting after 2 s";
    EXPECT_EQ(result.outcome, usb::RequestOutcome::TimedOut);
    EXPECT_EQ(phoneUsb.cancelled(), 1);
}

TEST_F(ControlTransferTest, ARequestToAVanishedPhoneFailsAtOnce) {
    // The bed and the simulated USB side keep separate state, so both are told that the phone is
    // gone.
    bed.unplug(devices::kP2KPhone);
    phoneUsb.setUnplugged(true);
    const auto start = steady_clock::now();
    const auto result = request(kCommand, reply);
    EXPECT_EQ(result.outcome, usb::RequestOutcome::WaitFailed);
    EXPECT_FALSE(result.callAccepted);
    // The wait limit is 5000 ms, so ending within 1000 shows that the error itself ended the
    // request and not the time-out.
    EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
    EXPECT_TRUE(host->close(handle));
}

TEST_F(ControlTransferTest, OnlyAPresentMotorolaDeviceOpens) {
    EXPECT_EQ(host->open("usb:001:099:8"), usb::kInvalidHandleValue);
    EXPECT_EQ(host->open("usb:002:003:8"), usb::kInvalidHandleValue);  // the mouse
    // Unlike a serial port, the phone can be opened again while SetUp()'s handle is still open,
    // and each opening gets its own handle.
    const auto second = host->open("usb:001:005:8");
    EXPECT_NE(second, usb::kInvalidHandleValue);
    EXPECT_NE(second, handle);
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
