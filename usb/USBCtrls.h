#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "usb/DeviceNotice.h"
#include "usb/Guid.h"
#include "usb/Host.h"

namespace dialdeck::usb {

// SetupAPI registry property codes.
inline constexpr std::uint32_t SPDRP_DEVICEDESC = 0;
inline constexpr std::uint32_t SPDRP_HARDWAREID = 1;
inline constexpr std::uint32_t SPDRP_COMPATIBLEIDS = 2;
inline constexpr std::uint32_t SPDRP_SERVICE = 4;
inline constexpr std::uint32_t SPDRP_CLASS = 7;
inline constexpr std::uint32_t SPDRP_CLASSGUID = 8;
inline constexpr std::uint32_t SPDRP_DRIVER = 9;
inline constexpr std::uint32_t SPDRP_CONFIGFLAGS = 10;
inline constexpr std::uint32_t SPDRP_MFG = 11;
inline constexpr std::uint32_t SPDRP_FRIENDLYNAME = 12;
inline constexpr std::uint32_t SPDRP_LOCATION_INFORMATION = 13;
inline constexpr std::uint32_t SPDRP_PHYSICAL_DEVICE_OBJECT_NAME = 14;
inline constexpr std::uint32_t SPDRP_CAPABILITIES = 15;
inline constexpr std::uint32_t SPDRP_UI_NUMBER = 16;
inline constexpr std::uint32_t SPDRP_UPPERFILTERS = 17;
inline constexpr std::uint32_t SPDRP_LOWERFILTERS = 18;
inline constexpr std::uint32_t SPDRP_BUSTYPEGUID = 19;
inline constexpr std::uint32_t SPDRP_LEGACYBUSTYPE = 20;
inline constexpr std::uint32_t SPDRP_BUSNUMBER = 21;
inline constexpr std::uint32_t SPDRP_ENUMERATOR_NAME = 22;
inline constexpr std::uint32_t SPDRP_SECURITY = 23;
inline constexpr std::uint32_t SPDRP_DEVTYPE = 25;
inline constexpr std::uint32_t SPDRP_EXCLUSIVE = 26;
inline constexpr std::uint32_t SPDRP_CHARACTERISTICS = 27;
inline constexpr std::uint32_t SPDRP_ADDRESS = 28;
inline constexpr std::uint32_t SPDRP_DEVICE_POWER_DATA = 30;

// The buffer a property text is read into: a longer property reads as the empty text.
inline constexpr std::size_t kPropertyTextSize = 257;

// One present device interface: its device instance, its path and 26 registry properties
// of its device. Texts are single-byte text; list properties hold their first entry.
struct TUSBDevise {
    std::uint32_t DevInst = 0;
    std::string DevicePath;
    std::uint32_t Capabilities = 0;
    std::string DeviceClass;
    std::string ClassGUID;
    std::string CompatibleIDs;
    std::uint32_t ConfigFlags = 0;
    std::string DeviceDesc;
    std::string Driver;
    std::string FriendlyName;
    std::string HardwareID;
    std::string LowerFilters;
    std::string Mfg;
    std::string UpperFilters;
    std::string Address;
    std::uint32_t BusNumber = 0;
    std::string BusTypeGUID;
    std::string Characteristics;
    std::string DevType;
    std::string EnumeratorName;
    std::uint32_t Exclusive = 0;
    std::string LegacyBusType;
    std::string LocationInformation;
    std::string PhysicalDeviceObjectName;
    std::string Security;
    std::string Service;
    std::uint32_t UINumber = 0;
    std::string DevicePowerData;

    friend bool operator==(const TUSBDevise&, const TUSBDevise&) = default;
};

using TUSBDevises = std::vector<TUSBDevise>;

// The text with its ASCII letters upper-cased and every other byte as it is: how Dialdeck
// compares texts without regard to case.
std::string upperAscii(std::string text);
// Whether two texts are the same but for the case of their ASCII letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// A property read as text: its bytes up to the first zero byte, or all 257 when there is
// none; empty when the device lacks it or it does not fit 257 bytes.
std::string readPropertyText(Host& AHost, std::uint32_t ADevInst, std::uint32_t ACode);

// A property read as a 32-bit little-endian number; 0 when absent or longer than 4 bytes.
std::uint32_t readPropertyNumber(Host& AHost, std::uint32_t ADevInst, std::uint32_t ACode);

// Replaces ADevises with the present interfaces of class AGuid whose device description
// contains AFilter (case-insensitive; an empty filter keeps all), in the system's order.
void GetUSBDevises(Host& AHost, const Guid& AGuid, const std::string& AFilter,
                   TUSBDevises& ADevises);

enum class TDeviceChangeKind {
    dcNone = 0,
    dcArrival = 1,
    dcRemove = 2,
};

// Registers AWindow for the arrival and removal notices of class AGuid.
bool RegisterInterfaceNotification(Host& AHost, const Guid& AGuid, MessageWindow& AWindow);

// What a WM_DEVICECHANGE event means to the links: only interface arrivals and completed
// removals count. The notice is read for those two events alone.
TDeviceChangeKind DecodeDeviceChange(std::uint32_t AEvent, const DeviceNotice* ANotice);

}  // namespace dialdeck::usb
