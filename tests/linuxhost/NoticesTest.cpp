#include <poll.h>

#include <string>
#include <vector>

#include "HostFixture.h"
#include "usb/DeviceNotice.h"
#include "usb/Guid.h"

namespace dialdeck::hostlinux::test {
namespace {

struct Heard {
    std::uint32_t event;
    std::string path;
    friend bool operator==(const Heard&, const Heard&) = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << (heard.event == usb::DBT_DEVICEARRIVAL ? "arrival " : "removal ") << heard.path;
}

Heard arrival(std::string path) {
    return {usb::DBT_DEVICEARRIVAL, std::move(path)};
}
Heard removal(std::string path) {
    return {usb::DBT_DEVICEREMOVECOMPLETE, std::move(path)};
}

// A hidden window registered for one class; it checks every message's shape.
struct Listener {
    Listener(usb::Host& host, const usb::Guid& interfaceClass) : interfaceClass(interfaceClass) {
        window = host.createMessageWindow([this](usb::WindowMessage& message) {
            EXPECT_EQ(message.msg, usb::WM_DEVICECHANGE);
            ASSERT_NE(message.notice, nullptr);
            EXPECT_EQ(message.notice->deviceType, usb::DBT_DEVTYP_DEVICEINTERFACE);
            EXPECT_EQ(message.notice->classGuid, this->interfaceClass);
            heard.push_back({static_cast<std::uint32_t>(message.wParam), message.notice->name});
        });
        registered = host.registerDeviceNotification(*window, interfaceClass);
    }
    std::vector<Heard> take() { return std::exchange(heard, {}); }

    usb::Guid interfaceClass;
    std::unique_ptr<usb::MessageWindow> window;
    bool registered = false;
    std::vector<Heard> heard;
};

class NoticesTest : public HostFixture {
  protected:
    bool noticesWait() const {
        pollfd fd{host->noticeFd(), POLLIN, 0};
        return ::poll(&fd, 1, 0) == 1;
    }

    Listener p2k{*host, usb::kP2KCommandInterfaceClass};
    Listener all{*host, usb::GUID_DEVINTERFACE_USB_DEVICE};
};

TEST_F(NoticesTest, DevicesPresentAtStartRaiseNothing) {
    EXPECT_TRUE(p2k.registered);
    EXPECT_TRUE(all.registered);
    EXPECT_GE(host->noticeFd(), 0);
    EXPECT_FALSE(noticesWait());
    host->dispatchNotices();
    EXPECT_TRUE(p2k.take().empty());
    EXPECT_TRUE(all.take().empty());
}

TEST_F(NoticesTest, AP2KPhoneArrivesAndLeavesOnceInEachClass) {
    const std::string phone = devices::kRoot + "/usb1/1-3";
    bed.add(devices::p2kPhone(phone, 1, 7));
    EXPECT_TRUE(noticesWait());
    host->dispatchNotices();
    EXPECT_FALSE(noticesWait());
    EXPECT_EQ(p2k.take(), std::vector{arrival("usb:001:007:8")});
    EXPECT_EQ(all.take(), std::vector{arrival("/dev/bus/usb/001/007")});

    // The kernel's order: the interfaces leave before their device.
    bed.uevent(phone + "/1-3:1.8", "remove");
    bed.uevent(phone + "/1-3:1.0", "remove");
    bed.unplug(phone);
    host->dispatchNotices();
    EXPECT_EQ(p2k.take(), std::vector{removal("usb:001:007:8")});
    EXPECT_EQ(all.take(), std::vector{removal("/dev/bus/usb/001/007")});
}

TEST_F(NoticesTest, AModemArrivesWhenItsTtyExistsAndLeavesOnce) {
    const std::string modem = devices::kRoot + "/usb1/1-4";
    bed.add(devices::modemPhone(modem, 1, 8));
    host->dispatchNotices();
    EXPECT_TRUE(all.take().empty());

    bed.add(devices::modemTty(modem, "ttyACM1", 1));
    host->dispatchNotices();
    EXPECT_EQ(all.take(), std::vector{arrival("/dev/ttyACM1")});

    bed.uevent(modem + "/1-4:1.0/tty/ttyACM1", "remove");
    bed.uevent(modem + "/1-4:1.0", "remove");
    bed.uevent(modem + "/1-4:1.1", "remove");
    bed.unplug(modem);
    host->dispatchNotices();
    EXPECT_EQ(all.take(), std::vector{removal("/dev/ttyACM1")});
    EXPECT_TRUE(p2k.take().empty());
}

TEST_F(NoticesTest, ModeSwitchAtTheSamePortRemovesTheModemAndBringsTheCommandInterface) {
    const auto before = host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE);
    bed.unplug(devices::kModemPhone);
    bed.add(devices::p2kPhone(devices::kModemPhone, 1, 9));
    host->dispatchNotices();
    EXPECT_EQ(all.take(), (std::vector{removal("/dev/ttyACM0"), arrival("/dev/bus/usb/001/009")}));
    EXPECT_EQ(p2k.take(), std::vector{arrival("usb:001:009:8")});

    // The device at the modem's port is a new device: it has a new DevInst.
    const auto after = host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].devicePath, "/dev/bus/usb/001/009");
    for (const auto& old : before) EXPECT_NE(after[1].devInst, old.devInst);
}

TEST_F(NoticesTest, OnlyLiveWindowsOfTheClassHearAndAWindowMayCloseItselfWhileHandling) {
    all.window.reset();
    std::unique_ptr<usb::MessageWindow> selfClosing;
    int selfClosingCalls = 0;
    selfClosing = host->createMessageWindow([&](usb::WindowMessage&) {
        ++selfClosingCalls;
        selfClosing.reset();
    });
    EXPECT_TRUE(host->registerDeviceNotification(*selfClosing, usb::kP2KCommandInterfaceClass));

    bed.add(devices::p2kPhone(devices::kRoot + "/usb1/1-3", 1, 7));
    host->dispatchNotices();
    EXPECT_EQ(p2k.take().size(), 1u);
    EXPECT_TRUE(all.take().empty());
    EXPECT_EQ(selfClosingCalls, 1);
    EXPECT_EQ(selfClosing, nullptr);

    usb::WindowMessage other{0x0010, 0, nullptr, 0};
    EXPECT_EQ(host->defWindowProc(*p2k.window, other), 0);
}

TEST_F(NoticesTest, AWindowOutlivingItsHostIsHarmless) {
    auto window = host->createMessageWindow([](usb::WindowMessage&) {});
    host.reset();
    window.reset();
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
