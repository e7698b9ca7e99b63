// What doctor finds of the Motorola devices that SetupAPI lists, with devices registered in the
// prefix as the phone maker's driver (or its absence) leaves them.

#include <gtest/gtest.h>

#include <string>

#include "DriverSide.h"
#include "host/windows/Guids.h"
#include "host/windows/SystemExamination.h"

namespace dialdeck::hostwindows {
namespace {

using platform::Finding;
using test::RegisterInterface;
using test::RemoveRegisteredDevices;

// Adds the zero that ends the id and the one that ends the list, so "AB" becomes 4 bytes.
// Appending a literal of zeros would add nothing, as it would be read as an empty string.
std::string ids(const std::string& text) {
    return text + std::string(2, '\0');
}

// Reads both classes anew at each call, so a test can register another device and examine again.
std::vector<Finding> examine() {
    return examineDevices(describedInterfaces(GUID_DEVINTERFACE_USB_DEVICE),
                          describedInterfaces(kP2KCommandInterfaceClass));
}

TEST(ExaminationTest, NoMotorolaDeviceFails) {
    RemoveRegisteredDevices();
    // A device of another vendor, so that the class is not empty and the finding must come from
    // the vendor's id.
    ASSERT_TRUE(RegisterInterface(GUID_DEVINTERFACE_USB_DEVICE, "USB Optical Mouse",
                                  ids("USB\\VID_046D&PID_C077&REV_7200")));
    const auto findings = examine();
    // The devices go before the checks, because a failed ASSERT would leave the test and skip the
    // removal.
    RemoveRegisteredDevices();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].level, Finding::Level::Fail);
    EXPECT_NE(findings[0].text.find("no Motorola device (USB vendor 22b8)"), std::string::npos);
}

TEST(ExaminationTest, APhoneWithoutTheDriversInterfaceFailsAndNamesTheDriver) {
    RemoveRegisteredDevices();
    ASSERT_TRUE(RegisterInterface(GUID_DEVINTERFACE_USB_DEVICE, "Motorola Phone (E398)",
                                  ids("USB\\VID_22B8&PID_4902&REV_0001")));
    ASSERT_TRUE(RegisterInterface(GUID_DEVINTERFACE_USB_DEVICE, "Motorola USB Modem",
                                  ids("USB\\VID_22B8&PID_3802&REV_0001")));
    auto findings = examine();
    // One finding for each device, in the order of registration: the phone first, then the modem.
    // The indexes below rest on that order.
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].level, Finding::Level::Fail);
    EXPECT_NE(findings[0].text.find("Motorola Phone (E398)"), std::string::npos);
    EXPECT_NE(findings[0].text.find("present without the P2K interface: the phone maker's driver "
                                    "is missing"),
              std::string::npos);
    EXPECT_NE(findings[0].text.find("\"Motorola Device Manager\""), std::string::npos);
    EXPECT_EQ(findings[1].level, Finding::Level::Ok);
    EXPECT_NE(findings[1].text.find("in modem mode"), std::string::npos);

    // With the driver, the phone's interface is there.
    ASSERT_TRUE(RegisterInterface(kP2KCommandInterfaceClass, "Motorola Test Command Interface",
                                  ids("USB\\VID_22B8&PID_4902&MI_08")));
    // The interface carries the phone's vendor and product, 22B8 and 4902. It therefore turns the
    // phone's finding from Fail to Ok and adds no third one; the modem still accounts for the
    // second.
    findings = examine();
    RemoveRegisteredDevices();
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].level, Finding::Level::Ok);
    EXPECT_NE(findings[0].text.find("in P2K mode"), std::string::npos);
}

}  // namespace
}  // namespace dialdeck::hostwindows
