#include "host/linux/UdevDevices.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/linux/DevicePaths.h"
#include "usb/Guid.h"
#include "usb/PropertyBytes.h"

namespace dialdeck::hostlinux {
namespace {

// The registry property codes (SPDRP_*) that have a Linux meaning.
enum PropertyCode : std::uint32_t {
    kDeviceDesc = 0,
    kHardwareId = 1,
    kCompatibleIds = 2,
    kService = 4,
    kClass = 7,
    kMfg = 11,
    kFriendlyName = 12,
    kLocationInformation = 13,
    kPhysicalDeviceObjectName = 14,
    kBusNumber = 21,
    kAddress = 28,
};

constexpr std::uint32_t kKnownCodes[] = {kDeviceDesc,
                                         kHardwareId,
                                         kCompatibleIds,
                                         kService,
                                         kClass,
                                         kMfg,
                                         kFriendlyName,
                                         kLocationInformation,
                                         kPhysicalDeviceObjectName,
                                         kBusNumber,
                                         kAddress};

constexpr const char* kCommandInterfaceDescription = "Motorola Test Command Interface";
constexpr const char* kModemDescription = "Motorola USB Modem";
constexpr unsigned kCdcCommunicationsClass = 0x02;
constexpr unsigned kCdcAcmSubclass = 0x02;

bool equals(const char* a, const char* b) {
    return a != nullptr && std::strcmp(a, b) == 0;
}

bool isUsbDevice(udev_device* d) {
    return equals(udev_device_get_subsystem(d), "usb") &&
           equals(udev_device_get_devtype(d), "usb_device");
}

bool isUsbInterface(udev_device* d) {
    return equals(udev_device_get_subsystem(d), "usb") &&
           equals(udev_device_get_devtype(d), "usb_interface");
}

std::optional<std::string> attribute(udev_device* d, const char* name) {
    const char* value = udev_device_get_sysattr_value(d, name);
    if (value == nullptr) return std::nullopt;
    std::string text = value;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::optional<unsigned> numberAttribute(udev_device* d, const char* name, int base) {
    const auto text = attribute(d, name);
    if (!text || text->empty()) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value, base);
    if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::optional<unsigned> hexAttribute(udev_device* d, const char* name) {
    return numberAttribute(d, name, 16);
}

std::optional<unsigned> decimalAttribute(udev_device* d, const char* name) {
    return numberAttribute(d, name, 10);
}

// The bound driver: the "driver" link, or the uevent's DRIVER when there is no link (a mocked
// sysfs). The property is copied first: looking up the link may replace it.
std::optional<std::string> driverOf(udev_device* d) {
    const char* property = udev_device_get_property_value(d, "DRIVER");
    const std::string fromUevent = property != nullptr ? property : "";
    const char* link = udev_device_get_driver(d);
    const std::string driver = link != nullptr ? std::string(link) : fromUevent;
    if (driver.empty()) return std::nullopt;
    return driver;
}

udev_device* owningDevice(udev_device* interface) {
    return udev_device_get_parent_with_subsystem_devtype(interface, "usb", "usb_device");
}

std::string sysPathOf(udev_device* d) {
    const char* path = udev_device_get_syspath(d);
    return path != nullptr ? path : "";
}

// The devices of one subsystem at or below `parent`, in sysfs order.
std::vector<UdevDevicePtr> devicesBelow(udev* context, udev_device* parent, const char* subsystem) {
    std::vector<UdevDevicePtr> found;
    UdevEnumeratePtr enumerate(udev_enumerate_new(context));
    if (!enumerate) return found;
    if (parent != nullptr) udev_enumerate_add_match_parent(enumerate.get(), parent);
    udev_enumerate_add_match_subsystem(enumerate.get(), subsystem);
    if (udev_enumerate_scan_devices(enumerate.get()) < 0) return found;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const char* path = udev_list_entry_get_name(entry);
        if (UdevDevicePtr device{udev_device_new_from_syspath(context, path)}) {
            found.push_back(std::move(device));
        }
    }
    return found;
}

struct ModemFunction {
    bool present = false;          // the device has a CDC-ACM function
    std::string tty;               // its /dev node, empty until udev has announced the tty
    std::string interfaceSysPath;  // the interface the tty belongs to
};

ModemFunction modemFunctionOf(udev* context, udev_device* device, const Presence& presence) {
    ModemFunction modem;
    std::vector<std::string> acmInterfaces;
    for (const auto& child : devicesBelow(context, device, "usb")) {
        if (!isUsbInterface(child.get())) continue;
        udev_device* owner = owningDevice(child.get());
        if (owner == nullptr || sysPathOf(owner) != sysPathOf(device)) continue;
        if (hexAttribute(child.get(), "bInterfaceClass") == kCdcCommunicationsClass &&
            hexAttribute(child.get(), "bInterfaceSubClass") == kCdcAcmSubclass) {
            acmInterfaces.push_back(sysPathOf(child.get()));
        }
    }
    if (acmInterfaces.empty()) return modem;
    modem.present = true;
    for (const auto& tty : devicesBelow(context, device, "tty")) {
        if (!presence.ready(sysPathOf(tty.get()))) continue;
        udev_device* interface =
            udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_interface");
        if (interface == nullptr) continue;
        const std::string interfacePath = sysPathOf(interface);
        if (std::find(acmInterfaces.begin(), acmInterfaces.end(), interfacePath) ==
            acmInterfaces.end())
            continue;
        const char* node = udev_device_get_devnode(tty.get());
        modem.tty =
            node != nullptr ? node : "/dev/" + std::string(udev_device_get_sysname(tty.get()));
        modem.interfaceSysPath = interfacePath;
        break;
    }
    return modem;
}

std::string usbfsPath(udev_device* device) {
    const auto bus = decimalAttribute(device, "busnum");
    const auto address = decimalAttribute(device, "devnum");
    if (bus && address) {
        char path[48];
        std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", *bus, *address);
        return path;
    }
    const char* node = udev_device_get_devnode(device);
    return node != nullptr ? node : sysPathOf(device);
}

enum class Kind { CommandInterface, Modem, UsbDevice };

struct Description {
    Kind kind = Kind::UsbDevice;
    DeviceRecord record;
    std::string modemInterface;
};

std::optional<Description> describe(udev* context, udev_device* d, const Presence& presence) {
    const std::string sysPath = sysPathOf(d);
    if (!presence.ready(sysPath)) return std::nullopt;
    if (isUsbDevice(d)) {
        if (hexAttribute(d, "idVendor") == kMotorolaVendorId) {
            const ModemFunction modem = modemFunctionOf(context, d, presence);
            if (modem.present) {
                if (modem.tty.empty()) return std::nullopt;  // not usable before its tty
                // Built in place: GCC 12 at -O2 misreads a temporary's strings here.
                std::optional<Description> description(std::in_place);
                description->kind = Kind::Modem;
                description->record = {usb::GUID_DEVINTERFACE_USB_DEVICE, sysPath, modem.tty};
                description->modemInterface = modem.interfaceSysPath;
                return description;
            }
        }
        return Description{
            Kind::UsbDevice, {usb::GUID_DEVINTERFACE_USB_DEVICE, sysPath, usbfsPath(d)}, {}};
    }
    if (isUsbInterface(d)) {
        udev_device* owner = owningDevice(d);
        if (owner == nullptr || !presence.ready(sysPathOf(owner)) ||
            hexAttribute(owner, "idVendor") != kMotorolaVendorId ||
            hexAttribute(d, "bInterfaceNumber") != kP2KInterfaceNumber)
            return std::nullopt;
        const auto bus = decimalAttribute(owner, "busnum");
        const auto address = decimalAttribute(owner, "devnum");
        if (!bus || !address || *bus == 0 || *bus > 255 || *address == 0 || *address > 255)
            return std::nullopt;
        const std::string path =
            formatUsbInterfacePath({static_cast<std::uint8_t>(*bus),
                                    static_cast<std::uint8_t>(*address), kP2KInterfaceNumber});
        return Description{
            Kind::CommandInterface, {usb::kP2KCommandInterfaceClass, sysPath, path}, {}};
    }
    return std::nullopt;
}

std::vector<std::uint8_t> listBytes(const std::vector<std::string>& entries) {
    return usb::multiTextProperty({entries.begin(), entries.end()});
}

std::optional<std::vector<std::uint8_t>> optionalText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return usb::textProperty(*text);
}

std::string hex(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "USB\VID_22B8&PID_4902&REV_0001" and "USB\VID_22B8&PID_4902", with "&MI_08" for an interface.
std::optional<std::vector<std::uint8_t>> hardwareIds(udev_device* device,
                                                     std::optional<unsigned> interface) {
    const auto vendor = hexAttribute(device, "idVendor");
    const auto product = hexAttribute(device, "idProduct");
    const auto revision = hexAttribute(device, "bcdDevice");
    if (!vendor || !product) return std::nullopt;
    const std::string ids = "USB\\VID_" + hex("%04X", *vendor) + "&PID_" + hex("%04X", *product);
    const std::string suffix = interface ? "&MI_" + hex("%02X", *interface) : "";
    std::vector<std::string> entries;
    if (revision) entries.push_back(ids + "&REV_" + hex("%04X", *revision) + suffix);
    entries.push_back(ids + suffix);
    return listBytes(entries);
}

// "USB\Class_02&SubClass_02&Prot_01", "USB\Class_02&SubClass_02", "USB\Class_02".
std::optional<std::vector<std::uint8_t>> compatibleIds(udev_device* d, const char* classAttr,
                                                       const char* subclassAttr,
                                                       const char* protocolAttr) {
    const auto cls = hexAttribute(d, classAttr);
    const auto subclass = hexAttribute(d, subclassAttr);
    const auto protocol = hexAttribute(d, protocolAttr);
    if (!cls || !subclass || !protocol) return std::nullopt;
    const std::string classId = "USB\\Class_" + hex("%02X", *cls);
    const std::string subclassId = classId + "&SubClass_" + hex("%02X", *subclass);
    return listBytes({subclassId + "&Prot_" + hex("%02X", *protocol), subclassId, classId});
}

// The port a device hangs on: the last number of its bus path ("1-2.3" -> 3).
std::optional<std::uint32_t> portOf(udev_device* device) {
    const char* name = udev_device_get_sysname(device);
    if (name == nullptr) return std::nullopt;
    const std::string_view text = name;
    const auto separator = text.find_last_of("-.");
    if (separator == std::string_view::npos) return std::nullopt;
    std::uint32_t port = 0;
    const auto digits = text.substr(separator + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return port;
}

}  // namespace

UdevDevices::UdevDevices() : udev_(udev_new()) {}

bool Presence::ready(const std::string& sysPath) const {
    return announced == nullptr || announced->contains(sysPath);
}

DeviceScan UdevDevices::scan(const Presence& presence) const {
    DeviceScan scan;
    if (!udev_) return scan;
    for (const auto& device : devicesBelow(udev_.get(), nullptr, "usb")) {
        if (!isUsbDevice(device.get()) && !isUsbInterface(device.get())) continue;
        scan.sysPaths.push_back(sysPathOf(device.get()));
        if (auto description = describe(udev_.get(), device.get(), presence)) {
            scan.records.push_back(std::move(description->record));
        }
    }
    return scan;
}

std::set<std::string> UdevDevices::presentPaths() const {
    std::set<std::string> paths;
    if (!udev_) return paths;
    for (const char* subsystem : {"usb", "tty"}) {
        for (const auto& device : devicesBelow(udev_.get(), nullptr, subsystem)) {
            paths.insert(sysPathOf(device.get()));
        }
    }
    return paths;
}

std::optional<std::vector<std::uint8_t>> UdevDevices::property(const std::string& sysPath,
                                                               std::uint32_t code) const {
    // Most codes have no Linux meaning: answer them without looking at the device.
    if (!udev_ ||
        std::find(std::begin(kKnownCodes), std::end(kKnownCodes), code) == std::end(kKnownCodes))
        return std::nullopt;
    UdevDevicePtr d{udev_device_new_from_syspath(udev_.get(), sysPath.c_str())};
    if (!d) return std::nullopt;
    const auto description = describe(udev_.get(), d.get(), Presence{});
    if (!description) return std::nullopt;
    const bool isInterface = description->kind == Kind::CommandInterface;
    udev_device* device = isInterface ? owningDevice(d.get()) : d.get();

    switch (code) {
        case kDeviceDesc:
            switch (description->kind) {
                case Kind::CommandInterface:
                    return usb::textProperty(kCommandInterfaceDescription);
                case Kind::Modem:
                    return usb::textProperty(kModemDescription);
                case Kind::UsbDevice:
                    return optionalText(attribute(device, "product"));
            }
            return std::nullopt;
        case kHardwareId:
            return hardwareIds(
                device, isInterface ? std::optional<unsigned>(kP2KInterfaceNumber) : std::nullopt);
        case kCompatibleIds:
            return isInterface ? compatibleIds(d.get(), "bInterfaceClass", "bInterfaceSubClass",
                                               "bInterfaceProtocol")
                               : compatibleIds(d.get(), "bDeviceClass", "bDeviceSubClass",
                                               "bDeviceProtocol");
        case kService:
            if (description->kind == Kind::Modem) {
                UdevDevicePtr interface {
                    udev_device_new_from_syspath(udev_.get(), description->modemInterface.c_str())
                };
                return interface ? optionalText(driverOf(interface.get())) : std::nullopt;
            }
            return optionalText(driverOf(d.get()));
        case kClass:
            return usb::textProperty(description->kind == Kind::Modem ? "Modem" : "USB");
        case kMfg:
            return optionalText(attribute(device, "manufacturer"));
        case kFriendlyName:
            return optionalText(attribute(device, "product"));
        case kLocationInformation: {
            const char* name = udev_device_get_sysname(d.get());
            return name != nullptr ? std::optional(usb::textProperty(name)) : std::nullopt;
        }
        case kPhysicalDeviceObjectName:
            return usb::textProperty(sysPath);
        case kBusNumber: {
            const auto bus = decimalAttribute(device, "busnum");
            return bus ? std::optional(usb::numberProperty(*bus)) : std::nullopt;
        }
        case kAddress: {
            const auto port = portOf(device);
            return port ? std::optional(usb::numberProperty(*port)) : std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

UdevMonitor::UdevMonitor(udev* context) {
    if (context == nullptr) return;
    monitor_.reset(udev_monitor_new_from_netlink(context, "udev"));
    if (!monitor_) return;
    udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "usb", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "tty", nullptr);
    if (udev_monitor_enable_receiving(monitor_.get()) < 0) {
        monitor_.reset();
        return;
    }
    // Receiving must never block the GUI thread.
    const int fd = udev_monitor_get_fd(monitor_.get());
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int UdevMonitor::fd() const {
    return monitor_ ? udev_monitor_get_fd(monitor_.get()) : -1;
}

std::vector<DeviceEvent> UdevMonitor::receiveAll() {
    std::vector<DeviceEvent> events;
    if (!monitor_) return events;
    // A bound on the loop, in case the socket keeps reporting data that never parses.
    for (int reads = 0; reads < 4096; ++reads) {
        pollfd waiting{fd(), POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) break;
        UdevDevicePtr device{udev_monitor_receive_device(monitor_.get())};
        if (!device) continue;
        const char* action = udev_device_get_action(device.get());
        const char* subsystem = udev_device_get_subsystem(device.get());
        if (action == nullptr || !(equals(subsystem, "usb") || equals(subsystem, "tty"))) continue;
        events.push_back({action, sysPathOf(device.get())});
    }
    return events;
}

}  // namespace dialdeck::hostlinux
