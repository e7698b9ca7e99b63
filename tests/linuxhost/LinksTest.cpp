#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "at/TMotoATMode.h"
#include "p2k/TMotoP2KMode.h"
#include "usb/USBCtrls.h"

namespace dialdeck::hostlinux::test {
namespace {

// What arrives at `fd` within a short wait.
std::string readLine(int fd) {
    std::string got;
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, got.empty() ? 500 : 20) == 1) {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// The links of the program over the Linux host, against the mocked devices.
using LinksTest = HostFixture;

TEST_F(LinksTest, EachFilterKeepsOnlyThePhoneInItsMode) {
    usb::TUSBDevises found;
    usb::GetUSBDevises(*host, usb::DeviceKind::P2KInterface, "Test Command Interface", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].DevicePath, "usb:001:005:8");
    EXPECT_EQ(found[0].DeviceDesc, "Motorola Test Command Interface");

    usb::GetUSBDevises(*host, usb::DeviceKind::ModemPort, "Motorola USB Modem", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].DevicePath, "/dev/ttyACM0");
    EXPECT_EQ(found[0].DeviceDesc, "Motorola USB Modem");

    usb::GetUSBDevises(*host, usb::DeviceKind::ModemPort, "", found);
    EXPECT_EQ(found.size(), 2u);  // the two phones; the mouse is none
}

TEST_F(LinksTest, AKeyPressOfTheP2KLinkReachesThePhone) {
    p2k::TMotoP2KMode link(*host);
    ASSERT_EQ(link.DeviseList().Count(), 1);
    auto* phone = link.DeviseList().GetItem(0);
    ASSERT_TRUE(phone->Open());
    const phonekeys::KeyIndex key{4};
    EXPECT_TRUE(phone->PressKey(key));

    const auto transfers = phoneUsb.transfers();
    ASSERT_EQ(transfers.size(), 3u);  // the command, one status poll, the fetch
    const std::vector<std::uint8_t> command = {
        0x00, 0x01, 0x00, 0x13, 0x00, 0x01, 0x00, 0x00, *phonekeys::p2kCodeOf(key)};
    EXPECT_EQ(transfers[0].data, command);
    EXPECT_EQ(transfers[1].setup[1], 0x00);
    EXPECT_EQ(transfers[2].setup[1], 0x01);
}

TEST_F(LinksTest, AnUnplugInTheMiddleOfAKeyPressEndsItCleanly) {
    p2k::TMotoP2KMode link(*host);
    auto* phone = link.DeviseList().GetItem(0);
    ASSERT_TRUE(phone->Open());
    phoneUsb.setUnpluggedAfter(1);  // the command goes out, then the cable is pulled

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(phone->PressKey(phonekeys::KeyIndex{5}));
    // Every poll fails at once; the exchange ends at the polling deadline, never later.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(phoneUsb.transfers().size(), 1u);
    // The press that found the device gone closed it: the next one returns at once.
    EXPECT_FALSE(phone->IsOpen());
    EXPECT_FALSE(phone->PressKey(phonekeys::KeyIndex{5}));

    bed.unplug(devices::kP2KPhone);
    host->dispatchNotices();
    EXPECT_EQ(link.DeviseList().Count(), 0);  // the item went and closed its handle
}

TEST_F(LinksTest, TheModemIsSwitchedAndComesBackAsACommandInterface) {
    at::TMotoATMode modems(*host);
    p2k::TMotoP2KMode phones(*host);
    int modemRemovals = 0, phoneArrivals = 0;
    modems.SetOnRemove([&](at::TMotoATMode&) { ++modemRemovals; });
    phones.SetOnArrival([&](p2k::TMotoP2KMode&) { ++phoneArrivals; });

    ASSERT_EQ(modems.DeviseList().Count(), 1);
    auto* modem = modems.DeviseList().GetItem(0);
    ASSERT_TRUE(modem->Open());
    modem->SwitchMode(at::kModeP2K);
    EXPECT_EQ(readLine(bed.ttyPeer("/dev/ttyACM0")), "AT+Mode=8\r\n");

    // The phone leaves as a modem and comes back at the same port in P2K mode.
    bed.unplug(devices::kModemPhone);
    bed.add(devices::p2kPhone(devices::kModemPhone, 1, 9));
    host->dispatchNotices();
    EXPECT_EQ(modemRemovals, 1);
    EXPECT_EQ(modems.DeviseList().Count(), 0);
    EXPECT_EQ(phoneArrivals, 1);
    ASSERT_EQ(phones.DeviseList().Count(), 2);
    EXPECT_EQ(phones.DeviseList().GetItem(1)->ModemInfo().DevicePath, "usb:001:009:8");
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
