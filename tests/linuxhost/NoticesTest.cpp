/*
 * Plugs and unplugs mocked devices and checks which changes the host hands to its watches. The
 * testbed queues kernel events, the host's notice descriptor becomes readable, and
 * dispatchNotices() turns what is queued into calls on the listeners, whose take() empties what
 * they heard. Nothing is heard before that dispatch, so the tests go through change, dispatch and
 * take in this order. The last tests cover the lifetime of watches: ended early, ended from their
 * own handler, throwing, or outliving the host.
 */
#include <poll.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "HostFixture.h"

namespace dialdeck::hostlinux::test {
namespace {

using usb::DeviceKind;
using Change = usb::TDeviceChangeKind;
using Changes = std::vector<Change>;
constexpr Change arrival = Change::dcArrival;
constexpr Change removal = Change::dcRemove;

// A watch of one kind that keeps what it heard.
struct Listener {
    // The handler keeps this, so a Listener must stay at the address where it was built.
    Listener(usb::Host& host, DeviceKind kind)
        : watch(host.watch(kind, [this](Change change) { heard.push_back(change); })) {}
    Changes take() { return std::exchange(heard, {}); }

    std::unique_ptr<usb::DeviceWatch> watch;
    Changes heard;
};

std::vector<std::string> paths(usb::Host& host, DeviceKind kind) {
    std::vector<std::string> found;
    for (const auto& device : host.presentDevices(kind)) found.push_back(device.path);
    return found;
}

// The listeners are built after the base fixture has made the host and destroyed before it, so
// their watches start with the fixture's devices already present.
class NoticesTest : public HostFixture {
  protected:
    bool noticesWait() const {
        // A timeout of zero asks whether notices are queued without waiting for one.
        pollfd fd{host->noticeFd(), POLLIN, 0};
        return ::poll(&fd, 1, 0) == 1;
    }

    Listener p2k{*host, DeviceKind::P2KInterface};
    // This kind also reports the phone in P2K mode, by its usbfs node, so a P2K arrival is heard
    // here as well.
    Listener all{*host, DeviceKind::ModemPort};
};

TEST_F(NoticesTest, DevicesPresentAtStartRaiseNothing) {
    ASSERT_NE(p2k.watch, nullptr);
    EXPECT_GE(host->noticeFd(), 0);
    EXPECT_FALSE(noticesWait());
    host->dispatchNotices();
    EXPECT_TRUE(p2k.take().empty());
    EXPECT_TRUE(all.take().empty());
}

TEST_F(NoticesTest, AP2KPhoneArrivesAndLeavesOnceInEachKind) {
    const std::string phone = devices::kRoot + "/usb1/1-3";
    bed.add(devices::p2kPhone(phone, 1, 7));
    EXPECT_TRUE(noticesWait());
    host->dispatchNotices();
    EXPECT_FALSE(noticesWait());
    EXPECT_EQ(p2k.take(), Changes{arrival});
    EXPECT_EQ(all.take(), Changes{arrival});
    EXPECT_EQ(paths(*host, DeviceKind::P2KInterface),
              (std::vector<std::string>{"usb:001:005:8", "usb:001:007:8"}));

    // The kernel's order: the interfaces leave before their device.
    bed.uevent(phone + "/1-3:1.8", "remove");
    bed.uevent(phone + "/1-3:1.0", "remove");
    bed.unplug(phone);
    // Three remove events are queued by now, for 1.8, 1.0 and the device, and they must come out
    // as a single removal for each listener.
    host->dispatchNotices();
    EXPECT_EQ(p2k.take(), Changes{removal});
    EXPECT_EQ(all.take(), Changes{removal});
    EXPECT_EQ(paths(*host, DeviceKind::P2KInterface), std::vector<std::string>{"usb:001:005:8"});
}

TEST_F(NoticesTest, AModemArrivesWhenItsTtyExistsAndLeavesOnce) {
    const std::string modem = devices::kRoot + "/usb1/1-4";
    bed.add(devices::modemPhone(modem, 1, 8));
    // A modem without its tty has no port to open yet, so the USB device alone must raise nothing.
    host->dispatchNotices();
    EXPECT_TRUE(all.take().empty());

    bed.add(devices::modemTty(modem, "ttyACM1", 1));
    host->dispatchNotices();
    EXPECT_EQ(all.take(), Changes{arrival});
    EXPECT_EQ(paths(*host, DeviceKind::ModemPort).size(), 3u);

    bed.uevent(modem + "/1-4:1.0/tty/ttyACM1", "remove");
    bed.uevent(modem + "/1-4:1.0", "remove");
    bed.uevent(modem + "/1-4:1.1", "remove");
    bed.unplug(modem);
    host->dispatchNotices();
    EXPECT_EQ(all.take(), Changes{removal});
    EXPECT_TRUE(p2k.take().empty());
    EXPECT_EQ(paths(*host, DeviceKind::ModemPort).size(), 2u);
}

TEST_F(NoticesTest, ModeSwitchAtTheSamePortRemovesTheModemAndBringsTheCommandInterface) {
    const auto before = host->presentDevices(DeviceKind::ModemPort);
    bed.unplug(devices::kModemPhone);
    bed.add(devices::p2kPhone(devices::kModemPhone, 1, 9));
    // Both steps reach the host in one dispatch, so the removal has to be told before the arrival
    // at the same port.
    host->dispatchNotices();
    EXPECT_EQ(all.take(), (Changes{removal, arrival}));
    EXPECT_EQ(p2k.take(), Changes{arrival});

    // The device at the modem's port is a new device: it has a new id.
    const auto after = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].path, "/dev/bus/usb/001/009");
    for (const auto& old : before) EXPECT_NE(after[1].id, old.id);
}

TEST_F(NoticesTest, OnlyLiveWatchesOfTheKindHearAndAWatchMayEndItselfWhileHandling) {
    // Ends the watch but keeps the listener, whose empty list then shows that nothing more was
    // delivered.
    all.watch.reset();
    std::unique_ptr<usb::DeviceWatch> selfEnding;
    int selfEndingCalls = 0;
    selfEnding = host->watch(DeviceKind::P2KInterface, [&](Change) {
        ++selfEndingCalls;
        // Destroys the watch while the host is still inside its handler; the dispatch must get
        // through that.
        selfEnding.reset();
    });

    bed.add(devices::p2kPhone(devices::kRoot + "/usb1/1-3", 1, 7));
    host->dispatchNotices();
    EXPECT_EQ(p2k.take().size(), 1u);
    EXPECT_TRUE(all.take().empty());
    EXPECT_EQ(selfEndingCalls, 1);
    EXPECT_EQ(selfEnding, nullptr);
}

TEST_F(NoticesTest, AHandlerThatThrowsCostsTheOtherWatchesNothing) {
    const auto throwing =
        host->watch(DeviceKind::P2KInterface, [](Change) { throw std::runtime_error("failed"); });
    // Registered after the throwing watch, while p2k came before it, so both sides of the failure
    // are checked.
    Listener later{*host, DeviceKind::P2KInterface};

    bed.add(devices::p2kPhone(devices::kRoot + "/usb1/1-3", 1, 7));
    host->dispatchNotices();
    EXPECT_EQ(p2k.take(), Changes{arrival});
    EXPECT_EQ(later.take(), Changes{arrival});
}

TEST_F(NoticesTest, AWatchOutlivingItsHostIsHarmless) {
    auto watch = host->watch(DeviceKind::ModemPort, [](Change) {});
    // The watches of p2k and all outlive the host here too, and end with the fixture.
    host.reset();
    watch.reset();
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
