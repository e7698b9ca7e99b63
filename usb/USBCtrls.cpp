#include "usb/USBCtrls.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "usb/ByteOrder.h"

namespace dialdeck::usb {

namespace {

bool passesFilter(const std::string& deviceDesc, const std::string& filter) {
    if (filter.empty()) return true;
    return upperAscii(deviceDesc).find(upperAscii(filter)) != std::string::npos;
}

}  // namespace

std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return upperAscii(std::string(a)) == upperAscii(std::string(b));
}

std::string readPropertyText(Host& AHost, std::uint32_t ADevInst, std::uint32_t ACode) {
    // The whole buffer starts zeroed, so a short property without a terminating zero never
    // picks up stray bytes behind it.
    std::array<char, kPropertyTextSize> buffer{};
    const auto bytes = AHost.deviceProperty(ADevInst, ACode);
    if (bytes && bytes->size() <= buffer.size()) {
        std::memcpy(buffer.data(), bytes->data(), bytes->size());
    }
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return std::string(buffer.begin(), end);
}

std::uint32_t readPropertyNumber(Host& AHost, std::uint32_t ADevInst, std::uint32_t ACode) {
    std::array<std::uint8_t, 4> buffer{};
    const auto bytes = AHost.deviceProperty(ADevInst, ACode);
    if (bytes && bytes->size() <= buffer.size()) {
        std::copy(bytes->begin(), bytes->end(), buffer.begin());
    }
    return getLittleEndian32(buffer, 0);
}

void GetUSBDevises(Host& AHost, const Guid& AGuid, const std::string& AFilter,
                   TUSBDevises& ADevises) {
    ADevises.clear();
    for (const PresentInterface& present : AHost.presentInterfaces(AGuid)) {
        if (!present.detailAvailable) continue;

        const std::uint32_t dev = present.devInst;
        auto text = [&](std::uint32_t code) { return readPropertyText(AHost, dev, code); };
        auto number = [&](std::uint32_t code) { return readPropertyNumber(AHost, dev, code); };

        TUSBDevise devise;
        devise.DeviceDesc = text(SPDRP_DEVICEDESC);
        devise.CompatibleIDs = text(SPDRP_COMPATIBLEIDS);
        if (!passesFilter(devise.DeviceDesc, AFilter)) continue;

        devise.DevInst = dev;
        devise.DevicePath = present.devicePath;
        devise.Capabilities = number(SPDRP_CAPABILITIES);
        devise.DeviceClass = text(SPDRP_CLASS);
        devise.ClassGUID = text(SPDRP_CLASSGUID);
        devise.ConfigFlags = number(SPDRP_CONFIGFLAGS);
        devise.Driver = text(SPDRP_DRIVER);
        devise.FriendlyName = text(SPDRP_FRIENDLYNAME);
        devise.HardwareID = text(SPDRP_HARDWAREID);
        devise.LowerFilters = text(SPDRP_LOWERFILTERS);
        devise.Mfg = text(SPDRP_MFG);
        devise.UpperFilters = text(SPDRP_UPPERFILTERS);
        devise.Address = text(SPDRP_ADDRESS);
        devise.BusNumber = number(SPDRP_BUSNUMBER);
        devise.BusTypeGUID = text(SPDRP_BUSTYPEGUID);
        devise.Characteristics = text(SPDRP_CHARACTERISTICS);
        devise.DevType = text(SPDRP_DEVTYPE);
        devise.EnumeratorName = text(SPDRP_ENUMERATOR_NAME);
        devise.Exclusive = number(SPDRP_EXCLUSIVE);
        devise.LegacyBusType = text(SPDRP_LEGACYBUSTYPE);
        devise.LocationInformation = text(SPDRP_LOCATION_INFORMATION);
        devise.PhysicalDeviceObjectName = text(SPDRP_PHYSICAL_DEVICE_OBJECT_NAME);
        devise.Security = text(SPDRP_SECURITY);
        devise.Service = text(SPDRP_SERVICE);
        devise.UINumber = number(SPDRP_UI_NUMBER);
        devise.DevicePowerData = text(SPDRP_DEVICE_POWER_DATA);
        ADevises.push_back(std::move(devise));
    }
}

bool RegisterInterfaceNotification(Host& AHost, const Guid& AGuid, MessageWindow& AWindow) {
    return AHost.registerDeviceNotification(AWindow, AGuid);
}

TDeviceChangeKind DecodeDeviceChange(std::uint32_t AEvent, const DeviceNotice* ANotice) {
    if (AEvent != DBT_DEVICEARRIVAL && AEvent != DBT_DEVICEREMOVECOMPLETE) {
        return TDeviceChangeKind::dcNone;
    }
    if (ANotice == nullptr || ANotice->deviceType != DBT_DEVTYP_DEVICEINTERFACE) {
        return TDeviceChangeKind::dcNone;
    }
    return AEvent == DBT_DEVICEARRIVAL ? TDeviceChangeKind::dcArrival : TDeviceChangeKind::dcRemove;
}

}  // namespace dialdeck::usb
