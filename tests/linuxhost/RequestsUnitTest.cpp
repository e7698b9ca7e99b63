/*
 * Checks the small pure parts below the host's USB requests: the text form of an interface
 * address, the reading of a setup packet and the mapping of libusb results, plus the tick clock
 * that times waits.
 */
#include <gtest/gtest.h>
#include <libusb.h>

#include <optional>
#include <string>
#include <vector>

#include "host/linux/DevicePaths.h"
#include "host/linux/MonotonicClock.h"
#include "host/linux/UsbTransfer.h"

namespace dialdeck::hostlinux {
namespace {

TEST(DevicePathsTest, CommandInterfacePathsReadBackAndNothingElseReads) {
    EXPECT_EQ(formatUsbInterfacePath({1, 5, 8}), "usb:001:005:8");
    EXPECT_EQ(parseUsbInterfacePath("usb:001:005:8"), (UsbInterfaceAddress{1, 5, 8}));
    EXPECT_EQ(parseUsbInterfacePath("usb:255:127:8"), (UsbInterfaceAddress{255, 127, 8}));
    // Bus and address start at 1 and the bus ends at 255, so 000 and 256 are refused. Missing,
    // empty or extra fields, signs, capitals and trailing blanks are refused too.
    for (const std::string bad :
         {"", "/dev/ttyACM0", "usb:", "usb:001:005", "usb:001:005:8:0", "usb:000:005:8",
          "usb:001:000:8", "usb:256:005:8", "usb:001:005:x", "usb:001::8", "usb:-01:005:8",
          "USB:001:005:8", "usb:001:005:8 "}) {
        EXPECT_FALSE(parseUsbInterfacePath(bad)) << bad;
    }
}

TEST(SetupPacketTest, TheHeaderIsReadLeastSignificantByteFirst) {
    // Eight header bytes and one byte of data, which the parser leaves alone. The last header pair
    // 0x13, 0x01 reads as 0x0113, and the top bit of 0xC1 marks device to host.
    const std::vector<std::uint8_t> status = {0xC1, 0x01, 0x02, 0x00, 0x08, 0x00, 0x13, 0x01, 0x00};
    const auto setup = parseSetupPacket(status);
    ASSERT_TRUE(setup);
    EXPECT_EQ(*setup, (SetupPacket{0xC1, 0x01, 0x0002, 0x0008, 0x0113}));
    EXPECT_TRUE(setup->isDeviceToHost());
    const std::vector<std::uint8_t> command = {0x41, 0x02, 0, 0, 8, 0, 8, 0};
    EXPECT_FALSE(parseSetupPacket(command)->isDeviceToHost());
    // One byte short of a header gives no packet at all.
    EXPECT_FALSE(parseSetupPacket(std::span(command).first(7)));
}

TEST(ControlResultTest, LibusbOutcomesMapSoThatAGoneDeviceReadsAsFailure) {
    using usb::RequestOutcome;
    // A status of zero or more is libusb's byte count, a negative one its error code. Bytes are
    // reported back for device-to-host requests alone, so 19 bytes sent out give 0. A stall
    // (LIBUSB_ERROR_PIPE) is a completed request that was refused.
    struct Case {
        int status;
        bool deviceToHost;
        RequestOutcome outcome;
        bool accepted;
        std::uint32_t bytes;
    };
    for (const auto& c : std::vector<Case>{
             {19, true, RequestOutcome::Completed, true, 19},
             {19, false, RequestOutcome::Completed, true, 0},
             {0, true, RequestOutcome::Completed, true, 0},
             {LIBUSB_ERROR_TIMEOUT, true, RequestOutcome::TimedOut, false, 0},
             {LIBUSB_ERROR_PIPE, true, RequestOutcome::Completed, false, 0},
             {LIBUSB_ERROR_NO_DEVICE, true, RequestOutcome::WaitFailed, false, 0},
             {LIBUSB_ERROR_NO_DEVICE, false, RequestOutcome::WaitFailed, false, 0},
             {LIBUSB_ERROR_IO, false, RequestOutcome::WaitFailed, false, 0},
         }) {
        const auto result = controlResultFor(c.status, c.deviceToHost);
        EXPECT_EQ(result.outcome, c.outcome) << c.status;
        EXPECT_EQ(result.callAccepted, c.accepted) << c.status;
        EXPECT_EQ(result.bytesReturned, c.bytes) << c.status;
    }
}

TEST(MonotonicClockTest, TicksFollowRealTime) {
    MonotonicClock clock;
    const std::uint32_t start = clock.tickCount();
    clock.sleep(20);
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFFF0 to 0x00000004 gives 20.
    const std::uint32_t elapsed = clock.tickCount() - start;  // wraps like GetTickCount
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 1000u);
}

}  // namespace
}  // namespace dialdeck::hostlinux
