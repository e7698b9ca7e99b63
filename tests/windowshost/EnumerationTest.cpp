/*
 * Checks how the Win32 host lists devices: first with none registered, then with two registered
 * through the driver's side, and last how a raw property value becomes text. The device tests ask
 * the host directly through GetUSBDevises and also through the links built on it. They share the
 * prefix's registry, so each begins by removing registered devices. The property test needs no
 * device, since it hands bytes straight to the conversion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverSide.h"
#include "at/TMotoATMode.h"
#include "host/windows/SetupApiDevices.h"
#include "host/windows/Win32.h"
#include "host/windows/WindowsHost.h"
#include "p2k/TMotoP2KMode.h"
#include "usb/USBCtrls.h"

namespace dialdeck::hostwindows {
namespace {

using test::RegisterInterface;
using test::RemoveRegisteredDevices;

TEST(EnumerationTest, NoPhoneGivesNoDevicesAndNoError) {
    RemoveRegisteredDevices();
    WindowsHost host;
    usb::TUSBDevises devises(2);  // what a previous walk left is discarded
    usb::GetUSBDevises(host, usb::DeviceKind::P2KInterface, "Test Command Interface", devises);
    EXPECT_TRUE(devises.empty());
    // Filled again, so that the second walk also has an old entry to discard.
    devises.resize(1);
    usb::GetUSBDevises(host, usb::DeviceKind::ModemPort, "Motorola USB Modem", devises);
    EXPECT_TRUE(devises.empty());

    // The links start from the same empty lists, where asking for the first item gives null
    // instead of failing.
    p2k::TMotoP2KMode phones(host);
    at::TMotoATMode modems(host);
    EXPECT_EQ(phones.DeviseList().GetItem(0), nullptr);
    EXPECT_EQ(modems.DeviseList().GetItem(0), nullptr);
}

TEST(EnumerationTest, ARegisteredInterfaceIsListedWithItsIdPathAndDescription) {
    RemoveRegisteredDevices();
    // A failed ASSERT returns from the test at once; the destructor still runs then, so the
    // devices go on every way out.
    struct Cleanup {
        ~Cleanup() { RemoveRegisteredDevices(); }
    } cleanup;
    // The written zero ends the last id, and the one the compiler adds to the literal ends the
    // list. sizeof counts both, where a plain conversion to a string would stop at the first zero.
    const char phoneIds[] = "USB\\VID_22B8&PID_4902&MI_08\0USB\\VID_22B8\0";
    const char otherIds[] = "ROOT\\OTHER\0";
    ASSERT_TRUE(RegisterInterface(kP2KCommandInterfaceClass, "Motorola Test Command Interface",
                                  std::string(phoneIds, sizeof phoneIds)));
    ASSERT_TRUE(RegisterInterface(kP2KCommandInterfaceClass, "Some Other Interface",
                                  std::string(otherIds, sizeof otherIds)));
    WindowsHost host;
    EXPECT_TRUE(host.presentDevices(usb::DeviceKind::ModemPort).empty()) << "another class";
    usb::TUSBDevises devises;
    // An empty name lets both interfaces through. They share a class and an enumerator, so only
    // distinct ids and paths tell them apart.
    usb::GetUSBDevises(host, usb::DeviceKind::P2KInterface, "", devises);
    ASSERT_EQ(devises.size(), 2u);
    EXPECT_NE(devises[0].DevicePath, devises[1].DevicePath);
    EXPECT_NE(devises[0].Id, devises[1].Id);
    EXPECT_NE(devises[0].Id.find("DIALDECKTEST"), std::string::npos) << devises[0].Id;

    // The name matches as a part of the description and regardless of case, and the two entries of
    // the walk before are replaced, not added to.
    usb::GetUSBDevises(host, usb::DeviceKind::P2KInterface, "test command INTERFACE", devises);
    ASSERT_EQ(devises.size(), 1u);
    const usb::TUSBDevise& phone = devises[0];
    EXPECT_EQ(phone.DeviceDesc, "Motorola Test Command Interface");
    // rfind from position 0 finds the prefix only at the very start of the path.
    EXPECT_EQ(phone.DevicePath.rfind("\\\\?\\", 0), 0u) << phone.DevicePath;
    EXPECT_NE(phone.DevicePath.find("{4e1e1e15-52d7-11d4-852d-00105aa6f80b}"), std::string::npos)
        << phone.DevicePath;

    // The link lists it; nothing stands behind its path, so it does not open.
    p2k::TMotoP2KMode phones(host);
    p2k::TMotoP2KModemItem* item = phones.DeviseList().GetItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ModemInfo(), phone);
    std::vector<std::string> reports;
    phones.SetOnDebug([&](p2k::TMotoP2KModemItem&, const std::string& text, link::TDebugType,
                          bool) { reports.push_back(text); });
    EXPECT_FALSE(item->Open());
    // The whole list is compared, so a second report from the one attempt would fail the test too.
    EXPECT_EQ(reports, std::vector<std::string>{"Open Phone Failed"});
}

// Property texts are read into 257 bytes, as the device list has always read them.
TEST(EnumerationTest, PropertyTextsFollowThe257ByteBuffer) {
    struct Case {
        std::vector<std::uint8_t> stored;
        std::string text;
    };
    // Together with the 258 bytes below this pins the edge: a value that fills the buffer is kept
    // whole, and one byte more gives an empty text, not a shortened one.
    const std::string full(257, 'x');
    const std::vector<Case> cases = {
        {{'M', 'o', 't', 0}, "Mot"},
        {std::vector<std::uint8_t>(full.begin(), full.end()), full},  // all 257, no terminator
        {std::vector<std::uint8_t>(258, 'y'), ""},                    // does not fit
        {{'a', 'b', 'c'}, "abc"},                                     // short and unterminated
        {{'a', 'b', 0, 'c', 'd', 0}, "ab"},                           // up to the first zero
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(propertyText(c.stored), c.text) << "stored " << c.stored.size() << " bytes";
    }
}

}  // namespace
}  // namespace dialdeck::hostwindows
