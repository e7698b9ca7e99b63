#include "usb/USBCtrls.h"

#include "usb/PropertyBytes.h"

#include <gtest/gtest.h>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"

namespace dialdeck::usb {
namespace {

using sim::DeviceSpec;

class GetUSBDevisesTest : public ::testing::Test {
  protected:
    // A device of the P2K class with one property besides its description.
    std::uint32_t plugWith(std::uint32_t code, std::vector<std::uint8_t> bytes,
                           std::string desc = "Motorola Test Command Interface") {
        DeviceSpec description;
        description.interfaceClass = kP2KCommandInterfaceClass;
        description.properties[SPDRP_DEVICEDESC] = textProperty(desc);
        description.properties[code] = std::move(bytes);
        return bus.plugDevice(std::move(description));
    }

    TUSBDevise only(const std::string& filter = "") {
        TUSBDevises devises;
        GetUSBDevises(bus, kP2KCommandInterfaceClass, filter, devises);
        EXPECT_EQ(devises.size(), 1u);
        return devises.empty() ? TUSBDevise{} : devises.front();
    }

    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
};

TEST_F(GetUSBDevisesTest, NoInterfaceLeavesTheListEmpty) {
    TUSBDevises devises(3);
    GetUSBDevises(bus, kP2KCommandInterfaceClass, "", devises);
    EXPECT_TRUE(devises.empty());

    bus.plugMouse();  // another class entirely
    GetUSBDevises(bus, kP2KCommandInterfaceClass, "", devises);
    EXPECT_TRUE(devises.empty());
}

TEST_F(GetUSBDevisesTest, FilterIsACaseInsensitiveSubstringOfTheDescriptionOnly) {
    struct Case {
        std::optional<std::string> desc;
        std::optional<std::string> friendlyName;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"Motorola Test Command Interface", std::nullopt, true},
        {"a TEST command INTERFACE of sorts", std::nullopt, true},
        {"Motorola USB Modem", "Test Command Interface", false},  // friendly name does not count
        {"Test Command Interfac", std::nullopt, false},
        {std::nullopt, std::nullopt, false},  // no description passes only the empty filter
    };
    for (const Case& c : cases) {
        DeviceSpec description;
        description.interfaceClass = kP2KCommandInterfaceClass;
        if (c.desc) description.properties[SPDRP_DEVICEDESC] = textProperty(*c.desc);
        if (c.friendlyName)
            description.properties[SPDRP_FRIENDLYNAME] = textProperty(*c.friendlyName);
        bus.plugDevice(std::move(description));
    }

    TUSBDevises devises;
    GetUSBDevises(bus, kP2KCommandInterfaceClass, "Test Command Interface", devises);
    std::vector<std::string> kept;
    for (const auto& d : devises) kept.push_back(d.DeviceDesc);
    EXPECT_EQ(kept, (std::vector<std::string>{"Motorola Test Command Interface",
                                              "a TEST command INTERFACE of sorts"}));

    GetUSBDevises(bus, kP2KCommandInterfaceClass, "", devises);
    EXPECT_EQ(devises.size(), cases.size());
}

TEST_F(GetUSBDevisesTest, PropertyTextsFollowThe257ByteBuffer) {
    struct Case {
        std::vector<std::uint8_t> stored;
        std::string text;
    };
    const std::string full(257, 'x');
    std::vector<std::uint8_t> noZero(full.begin(), full.end());
    std::vector<std::uint8_t> tooLong(258, 'y');
    const std::vector<Case> cases = {
        {textProperty("Motorola"), "Motorola"},
        {noZero, full},                      // all 257 bytes, no terminator
        {tooLong, ""},                       // does not fit: nothing written
        {{'a', 'b', 'c'}, "abc"},            // short and unterminated: nothing stray behind it
        {{'a', 'b', 0, 'c', 'd', 0}, "ab"},  // up to the first zero
        {multiTextProperty({"USB\\VID_22B8&PID_4902&REV_0001", "USB\\VID_22B8&PID_4902"}),
         "USB\\VID_22B8&PID_4902&REV_0001"},       // a list yields its first entry
        {numberProperty(0x00000201), "\x01\x02"},  // a number's bytes up to the first zero
    };
    for (const Case& c : cases) {
        const std::uint32_t dev = plugWith(SPDRP_MFG, c.stored);
        EXPECT_EQ(only().Mfg, c.text) << "stored " << c.stored.size() << " bytes";
        bus.unplugDevice(dev);
    }
}

TEST_F(GetUSBDevisesTest, PropertyNumbersAreLittleEndianOrZero) {
    struct Case {
        std::optional<std::vector<std::uint8_t>> stored;
        std::uint32_t value;
    };
    const std::vector<Case> cases = {
        {numberProperty(0x12345678), 0x12345678},
        {std::vector<std::uint8_t>{0x34, 0x12}, 0x1234},
        {std::vector<std::uint8_t>{1, 2, 3, 4, 5}, 0},  // longer than 4 bytes
        {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        DeviceSpec description;
        description.interfaceClass = kP2KCommandInterfaceClass;
        if (c.stored) description.properties[SPDRP_UI_NUMBER] = *c.stored;
        const std::uint32_t dev = bus.plugDevice(std::move(description));
        EXPECT_EQ(only().UINumber, c.value);
        bus.unplugDevice(dev);
    }
}

TEST_F(GetUSBDevisesTest, RecordsComeInEnumerationOrderAndUndescribableOnesAreLeftOut) {
    DeviceSpec first;
    first.interfaceClass = kP2KCommandInterfaceClass;
    first.path = "first";
    DeviceSpec hidden = first;
    hidden.path = "hidden";
    hidden.detailAvailable = false;
    DeviceSpec second = first;
    second.path = "second";
    const std::uint32_t a = bus.plugDevice(first);
    bus.plugDevice(hidden);
    const std::uint32_t b = bus.plugDevice(second);

    TUSBDevises devises;
    GetUSBDevises(bus, kP2KCommandInterfaceClass, "", devises);
    ASSERT_EQ(devises.size(), 2u);
    EXPECT_EQ(devises[0].DevInst, a);
    EXPECT_EQ(devises[0].DevicePath, "first");
    EXPECT_EQ(devises[1].DevInst, b);
    EXPECT_EQ(devises[1].DevicePath, "second");
}

TEST_F(GetUSBDevisesTest, ThePhoneIsDescribedAndTheModemFilterLeavesOthersOut) {
    sim::VirtualPhone& p2k = bus.plugPhone(sim::PhoneMode::P2K);
    sim::VirtualPhone& modem = bus.plugPhone(sim::PhoneMode::Modem);
    bus.plugMouse();

    const TUSBDevise phone = only("Test Command Interface");
    EXPECT_EQ(phone.DevInst, p2k.p2kDevInst());
    EXPECT_EQ(phone.DevicePath, p2k.p2kPath());
    EXPECT_EQ(phone.HardwareID, "USB\\VID_22B8&PID_4902&REV_0001");
    EXPECT_EQ(phone.Mfg, "Motorola");
    EXPECT_EQ(phone.Capabilities, 0x84u);

    TUSBDevises devises;
    GetUSBDevises(bus, GUID_DEVINTERFACE_USB_DEVICE, "", devises);
    EXPECT_EQ(devises.size(), 3u);  // the P2K phone's device, the modem, the mouse
    GetUSBDevises(bus, GUID_DEVINTERFACE_USB_DEVICE, "Motorola USB Modem", devises);
    ASSERT_EQ(devises.size(), 1u);
    EXPECT_EQ(devises[0].DevInst, modem.usbDevInst());
    EXPECT_EQ(devises[0].DevicePath, modem.modemPath());
}

}  // namespace
}  // namespace dialdeck::usb
