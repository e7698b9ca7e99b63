/*
 * Checks how the tracker turns successive lists of present devices into notices, with no host or
 * devices involved. reset() sets the starting list silently; each update() compares a new list
 * with the last one and returns the differences, which then becomes the base for the next call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/linux/NoticeTracker.h"

namespace dialdeck::hostlinux {
namespace {

const DeviceRecord kPhone{usb::DeviceKind::P2KInterface, "/sys/devices/usb1/1-1/1-1:1.8#5",
                          "usb:001:005:8", "Motorola Test Command Interface"};
const DeviceRecord kModem{usb::DeviceKind::ModemPort, "/sys/devices/usb1/1-2#6", "/dev/ttyACM0",
                          "Motorola USB Modem"};
const DeviceRecord kMouse{usb::DeviceKind::ModemPort, "/sys/devices/usb2/2-1#3",
                          "/dev/bus/usb/002/003", "USB Optical Mouse"};

Notice arrival(const DeviceRecord& record) {
    return {usb::TDeviceChangeKind::dcArrival, record};
}
Notice removal(const DeviceRecord& record) {
    return {usb::TDeviceChangeKind::dcRemove, record};
}

TEST(NoticeTrackerTest, EachRecordArrivesOnceAndLeavesOnce) {
    // The mouse is in the starting list, so the first update reports the phone alone.
    NoticeTracker tracker;
    tracker.reset({kMouse});
    EXPECT_EQ(tracker.update({kMouse, kPhone}), std::vector{arrival(kPhone)});
    EXPECT_EQ(tracker.update({kMouse, kPhone}), std::vector<Notice>{});
    EXPECT_EQ(tracker.update({kPhone}), std::vector{removal(kMouse)});
    EXPECT_EQ(tracker.update({}), std::vector{removal(kPhone)});
    EXPECT_EQ(tracker.update({}), std::vector<Notice>{});
}

TEST(NoticeTrackerTest, ARecordWhosePathChangesLeavesBeforeItArrivesAgain) {
    NoticeTracker tracker;
    tracker.reset({kModem, kPhone});
    DeviceRecord renamed = kModem;
    // The id stays the same and just the path differs, which must count as another record.
    // Removals come before arrivals, and the arrivals keep the order of the new list.
    renamed.devicePath = "/dev/ttyACM1";
    EXPECT_EQ(tracker.update({renamed, kPhone, kMouse}),
              (std::vector{removal(kModem), arrival(renamed), arrival(kMouse)}));
}

}  // namespace
}  // namespace dialdeck::hostlinux
