#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "host/linux/DevInstTable.h"
#include "host/linux/MessageWindows.h"
#include "host/linux/NoticeTracker.h"
#include "usb/DeviceNotice.h"
#include "usb/Guid.h"

namespace dialdeck::hostlinux {
namespace {

const DeviceRecord kPhone{usb::kP2KCommandInterfaceClass, "/sys/devices/usb1/1-1/1-1:1.8",
                          "usb:001:005:8"};
const DeviceRecord kModem{usb::GUID_DEVINTERFACE_USB_DEVICE, "/sys/devices/usb1/1-2",
                          "/dev/ttyACM0"};
const DeviceRecord kMouse{usb::GUID_DEVINTERFACE_USB_DEVICE, "/sys/devices/usb2/2-1",
                          "/dev/bus/usb/002/003"};

Notice arrival(const DeviceRecord& record) {
    return {usb::DBT_DEVICEARRIVAL, record};
}
Notice removal(const DeviceRecord& record) {
    return {usb::DBT_DEVICEREMOVECOMPLETE, record};
}

TEST(NoticeTrackerTest, EachRecordArrivesOnceAndLeavesOnce) {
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
    renamed.devicePath = "/dev/ttyACM1";
    EXPECT_EQ(tracker.update({renamed, kPhone, kMouse}),
              (std::vector{removal(kModem), arrival(renamed), arrival(kMouse)}));
}

TEST(DevInstTableTest, NumbersAreNonZeroStableAndNewAfterTheDeviceWent) {
    DevInstTable table;
    const auto device = table.idFor("/sys/devices/usb1/1-1");
    const auto interface = table.idFor("/sys/devices/usb1/1-1/1-1:1.8");
    const auto neighbour = table.idFor("/sys/devices/usb1/1-10");
    EXPECT_NE(device, 0u);
    EXPECT_NE(device, interface);
    EXPECT_EQ(table.idFor("/sys/devices/usb1/1-1"), device);
    EXPECT_EQ(table.sysPathOf(interface), "/sys/devices/usb1/1-1/1-1:1.8");

    table.forgetAtOrBelow("/sys/devices/usb1/1-1");
    EXPECT_FALSE(table.sysPathOf(device));
    EXPECT_FALSE(table.sysPathOf(interface));
    EXPECT_EQ(table.sysPathOf(neighbour), "/sys/devices/usb1/1-10");
    const auto back = table.idFor("/sys/devices/usb1/1-1");
    EXPECT_NE(back, device);
    EXPECT_NE(back, interface);

    table.retainOnly({"/sys/devices/usb1/1-1"});
    EXPECT_FALSE(table.sysPathOf(neighbour));
    EXPECT_EQ(table.sysPathOf(back), "/sys/devices/usb1/1-1");
}

TEST(WindowRegistryTest, DeliversToLiveWindowsOfTheClassOncePerRegistration) {
    auto registry = std::make_shared<WindowRegistry>();
    std::vector<std::string> heard;
    const auto recorder = [&](const char* name) {
        return [&heard, name](usb::WindowMessage& message) {
            EXPECT_EQ(message.msg, usb::WM_DEVICECHANGE);
            EXPECT_EQ(message.wParam, usb::DBT_DEVICEARRIVAL);
            EXPECT_EQ(message.notice->name, "usb:001:005:8");
            EXPECT_EQ(message.notice->size, 28u + 13u + 1u);
            heard.push_back(name);
        };
    };
    auto twice = std::make_unique<RegisteredWindow>(registry, recorder("twice"));
    auto other = std::make_unique<RegisteredWindow>(registry, recorder("other"));
    auto gone = std::make_unique<RegisteredWindow>(registry, recorder("gone"));
    auto throwing = std::make_unique<RegisteredWindow>(
        registry, [](usb::WindowMessage&) { throw std::runtime_error("handler failed"); });
    EXPECT_TRUE(registry->listen(twice->id(), usb::kP2KCommandInterfaceClass));
    EXPECT_TRUE(registry->listen(twice->id(), usb::kP2KCommandInterfaceClass));
    EXPECT_TRUE(registry->listen(throwing->id(), usb::kP2KCommandInterfaceClass));
    EXPECT_TRUE(registry->listen(other->id(), usb::GUID_DEVINTERFACE_USB_DEVICE));
    EXPECT_TRUE(registry->listen(gone->id(), usb::kP2KCommandInterfaceClass));
    const auto goneId = gone->id();
    gone.reset();
    EXPECT_FALSE(registry->listen(goneId, usb::kP2KCommandInterfaceClass));

    registry->deliver(usb::DBT_DEVICEARRIVAL, usb::kP2KCommandInterfaceClass, "usb:001:005:8");
    EXPECT_EQ(heard, (std::vector<std::string>{"twice", "twice"}));
    EXPECT_TRUE(twice->belongsTo(*registry));
    EXPECT_FALSE(twice->belongsTo(WindowRegistry{}));
}

}  // namespace
}  // namespace dialdeck::hostlinux
