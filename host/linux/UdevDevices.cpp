/*
 * Finds Motorola phones through udev and hands them on as plain records, sets of sys paths and
 * events. UdevDevices::scan lists the phones afresh at each call and passes the USB nodes of each
 * through describe, which yields a record or nothing. A Presence holds back nodes that udev has
 * not announced yet, so a phone is not offered before its port can be used. UdevMonitor supplies
 * the announcements; its events, presentPaths and the Presence lookup use the same sys path
 * strings, which is what lets them be matched.
 */
#include "host/linux/UdevDevices.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/linux/DevicePaths.h"

namespace dialdeck::hostlinux {
namespace {

// Fixed texts for the P2K interface and for a modem with a tty; a phone that has no ACM function
// is described by its own product string instead.
constexpr const char* kCommandInterfaceDescription = "Motorola Test Command Interface";
constexpr const char* kModemDescription = "Motorola USB Modem";
// In USB's CDC class these two numbers together mark the control interface of an ACM modem; its
// data interface has a class of its own and does not match.
constexpr unsigned kCdcCommunicationsClass = 0x02;
constexpr unsigned kCdcAcmSubclass = 0x02;

// The first argument may be null, as libudev's answers can be, and then equals nothing. The second
// must be a real string.
bool equals(const char* a, const char* b) {
    return a != nullptr && std::strcmp(a, b) == 0;
}

// Accepts the text just when the whole of it is a number that fits: "22b8" is 8888 in base 16, but
// in base 10 parsing stops after "22" and the result is empty. Missing, blank and overflowing
// values are empty too, so callers need a single check.
std::optional<unsigned> numberAttribute(udev_device* d, const char* name, int base) {
    const auto text = attribute(d, name);
    if (!text || text->empty()) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value, base);
    if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace

bool isUsbDevice(udev_device* d) {
    return equals(udev_device_get_subsystem(d), "usb") &&
           equals(udev_device_get_devtype(d), "usb_device");
}

// Devices and their interfaces share the subsystem "usb"; the devtype tells them apart.
bool isUsbInterface(udev_device* d) {
    return equals(udev_device_get_subsystem(d), "usb") &&
           equals(udev_device_get_devtype(d), "usb_interface");
}

// An empty optional means that the attribute does not exist, an empty string that it is blank. The
// value belongs to the udev device, so it is copied; the newline sysfs puts at the end is cut off,
// or the number parsing would reject it.
std::optional<std::string> attribute(udev_device* d, const char* name) {
    const char* value = udev_device_get_sysattr_value(d, name);
    if (value == nullptr) return std::nullopt;
    std::string text = value;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::optional<unsigned> hexAttribute(udev_device* d, const char* name) {
    return numberAttribute(d, name, 16);
}

std::optional<unsigned> decimalAttribute(udev_device* d, const char* name) {
    return numberAttribute(d, name, 10);
}

// The parent is borrowed from the interface: it must not be released and is valid just as long as
// the interface is. Null when there is no such parent.
udev_device* owningDevice(udev_device* interface) {
    return udev_device_get_parent_with_subsystem_devtype(interface, "usb", "usb_device");
}

std::string sysPathOf(udev_device* d) {
    const char* path = udev_device_get_syspath(d);
    return path != nullptr ? path : "";
}

// The match by parent includes the parent itself, which scan relies on to get the phone along with
// its interfaces. A null parent searches the whole subsystem, and a failed enumeration gives an
// empty list.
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
        // A device can vanish between the scan and this call; it then comes back null and is
        // skipped.
        if (UdevDevicePtr device{udev_device_new_from_syspath(context, path)}) {
            found.push_back(std::move(device));
        }
    }
    return found;
}

std::vector<UdevDevicePtr> interfacesOf(udev* context, udev_device* device) {
    std::vector<UdevDevicePtr> found;
    for (auto& child : devicesBelow(context, device, "usb")) {
        if (!isUsbInterface(child.get())) continue;
        udev_device* owner = owningDevice(child.get());
        // The search below a device goes to any depth, so each interface must name this device as
        // its owner. Sys paths are compared because two udev objects for the same device have
        // different addresses.
        if (owner != nullptr && sysPathOf(owner) == sysPathOf(device))
            found.push_back(std::move(child));
    }
    return found;
}

bool isCdcAcmInterface(udev_device* interface) {
    return hexAttribute(interface, "bInterfaceClass") == kCdcCommunicationsClass &&
           hexAttribute(interface, "bInterfaceSubClass") == kCdcAcmSubclass;
}

std::vector<UdevDevicePtr> motorolaDevices(udev* context) {
    std::vector<UdevDevicePtr> found;
    UdevEnumeratePtr enumerate(udev_enumerate_new(context));
    if (!enumerate) return found;
    char vendor[8];
    // The match is made on the attribute's text, so the id must be written as sysfs writes it:
    // four hex digits in lower case.
    std::snprintf(vendor, sizeof vendor, "%04x", kMotorolaVendorId);
    udev_enumerate_add_match_subsystem(enumerate.get(), "usb");
    udev_enumerate_add_match_sysattr(enumerate.get(), "idVendor", vendor);
    if (udev_enumerate_scan_devices(enumerate.get()) < 0) return found;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        UdevDevicePtr device{
            udev_device_new_from_syspath(context, udev_list_entry_get_name(entry))};
        if (device && isUsbDevice(device.get())) found.push_back(std::move(device));
    }
    return found;
}

UdevDevices::UdevDevices() : udev_(udev_new()) {}

namespace {

// present with an empty tty is a modem that cannot be used yet; describe then makes no record, and
// a later scan can find it complete.
struct ModemFunction {
    bool present = false;          // the device has a CDC-ACM function
    std::string tty;               // its /dev node, empty until udev has announced the tty
    std::string interfaceSysPath;  // the interface the tty belongs to
};

// Collects the ACM interfaces first, then takes the first announced tty whose parent interface is
// one of them. A tty that belongs to another function is passed over.
ModemFunction modemFunctionOf(udev* context, udev_device* device, const Presence& presence) {
    ModemFunction modem;
    std::vector<std::string> acmInterfaces;
    for (const auto& interface : interfacesOf(context, device)) {
        if (isCdcAcmInterface(interface.get())) acmInterfaces.push_back(sysPathOf(interface.get()));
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

// Prefers the node built from bus and address, as in /dev/bus/usb/001/012. If either number is
// missing it falls back to udev's node, and then to the sys path.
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

// The device's id: its sys path and the address the kernel gave it at its plug-in.
std::optional<std::string> idOf(const std::string& sysPath, udev_device* device) {
    const auto address = decimalAttribute(device, "devnum");
    if (!address) return std::nullopt;
    // A phone plugged into the same port again keeps its sys path but gets a new address, say 13
    // after 12, so the two plug-ins have different ids.
    return sysPath + "#" + std::to_string(*address);
}

// The test of interest: the record a USB device or interface makes, if any.
std::optional<DeviceRecord> describe(udev* context, udev_device* d, const Presence& presence) {
    const std::string sysPath = sysPathOf(d);
    // Comes first, so a node without an announcement costs no further queries.
    if (!presence.ready(sysPath)) return std::nullopt;
    if (isUsbDevice(d)) {
        // Whatever its strings say, a device of another vendor is no phone (as the udev rule
        // has it): it is never opened.
        if (hexAttribute(d, "idVendor") != kMotorolaVendorId) return std::nullopt;
        const auto id = idOf(sysPath, d);
        if (!id) return std::nullopt;
        const ModemFunction modem = modemFunctionOf(context, d, presence);
        if (modem.present) {
            if (modem.tty.empty()) return std::nullopt;  // not usable before its tty
            // Built in place: GCC 12 at -O2 misreads a temporary's strings here.
            std::optional<DeviceRecord> record(std::in_place);
            record->kind = usb::DeviceKind::ModemPort;
            record->id = *id;
            record->devicePath = modem.tty;
            record->description = kModemDescription;
            return record;
        }
        // A phone without an ACM function gets a record of the same kind, but with its usbfs node
        // as the path. The kind alone therefore does not promise a tty.
        std::optional<DeviceRecord> record(std::in_place);
        record->kind = usb::DeviceKind::ModemPort;
        record->id = *id;
        record->devicePath = usbfsPath(d);
        record->description = attribute(d, "product").value_or("");
        return record;
    }
    if (isUsbInterface(d)) {
        udev_device* owner = owningDevice(d);
        // The interface can be announced before its device, so both must be ready. An unreadable
        // vendor or interface number compares unequal and is turned away here as well.
        if (owner == nullptr || !presence.ready(sysPathOf(owner)) ||
            hexAttribute(owner, "idVendor") != kMotorolaVendorId ||
            hexAttribute(d, "bInterfaceNumber") != kP2KInterfaceNumber)
            return std::nullopt;
        const auto bus = decimalAttribute(owner, "busnum");
        const auto address = decimalAttribute(owner, "devnum");
        // Both numbers are narrowed to 8 bits for the path, so larger ones would name another
        // device; 0 is no address of a working device.
        if (!bus || !address || *bus == 0 || *bus > 255 || *address == 0 || *address > 255)
            return std::nullopt;
        std::optional<DeviceRecord> record(std::in_place);
        record->kind = usb::DeviceKind::P2KInterface;
        // An interface has no address of its own, so the id joins its sys path with the address of
        // its owner. The path differs from the owner's, which keeps this id apart from that of the
        // device record.
        record->id = sysPath + "#" + std::to_string(*address);
        record->devicePath =
            formatUsbInterfacePath({static_cast<std::uint8_t>(*bus),
                                    static_cast<std::uint8_t>(*address), kP2KInterfaceNumber});
        record->description = kCommandInterfaceDescription;
        return record;
    }
    return std::nullopt;
}

}  // namespace

// With no set of announcements there is nothing to wait for, and each path counts as ready.
bool Presence::ready(const std::string& sysPath) const {
    return announced == nullptr || announced->contains(sysPath);
}

std::vector<DeviceRecord> UdevDevices::scan(const Presence& presence) const {
    std::vector<DeviceRecord> records;
    if (!udev_) return records;
    for (const auto& phone : motorolaDevices(udev_.get())) {
        // The device itself first, then its interfaces.
        for (const auto& device : devicesBelow(udev_.get(), phone.get(), "usb")) {
            if (auto record = describe(udev_.get(), device.get(), presence)) {
                records.push_back(std::move(*record));
            }
        }
    }
    return records;
}

// Takes the paths as they are now, without asking whether they were announced, and includes the
// ttys, whose readiness modemFunctionOf looks up by the same paths.
std::set<std::string> UdevDevices::presentPaths() const {
    std::set<std::string> paths;
    if (!udev_) return paths;
    for (const auto& phone : motorolaDevices(udev_.get())) {
        for (const char* subsystem : {"usb", "tty"}) {
            for (const auto& device : devicesBelow(udev_.get(), phone.get(), subsystem)) {
                paths.insert(sysPathOf(device.get()));
            }
        }
    }
    return paths;
}

// Listens to the events udev sends after it has applied its rules, not to the kernel's earlier
// ones, so a node has its name and permissions by then. If any step fails the monitor stays empty:
// fd gives -1 and receiveAll gives no events.
UdevMonitor::UdevMonitor(udev* context) {
    if (context == nullptr) return;
    monitor_.reset(udev_monitor_new_from_netlink(context, "udev"));
    if (!monitor_) return;
    // Added before receiving is switched on, so they hold from the first event. The null devtype
    // lets both devices and interfaces through.
    udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "usb", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "tty", nullptr);
    if (udev_monitor_enable_receiving(monitor_.get()) < 0) {
        monitor_.reset();
        return;
    }
    // Receiving must never block the GUI thread.
    const int fd = udev_monitor_get_fd(monitor_.get());
    // The flags are read first so that adding O_NONBLOCK keeps those already set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The descriptor belongs to the monitor and must not be closed by the caller.
int UdevMonitor::fd() const {
    return monitor_ ? udev_monitor_get_fd(monitor_.get()) : -1;
}

// Takes all events that are waiting and returns without waiting for more, in the order they
// arrived.
std::vector<DeviceEvent> UdevMonitor::receiveAll() {
    std::vector<DeviceEvent> events;
    if (!monitor_) return events;
    // A bound on the loop, in case the socket keeps reporting data that never parses.
    for (int reads = 0; reads < 4096; ++reads) {
        pollfd waiting{fd(), POLLIN, 0};
        // A timeout of 0 makes this a mere look at the socket; the loop ends as soon as nothing is
        // left to read.
        if (::poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) break;
        UdevDevicePtr device{udev_monitor_receive_device(monitor_.get())};
        // Null is a message that was filtered out or could not be read. It yields no event but
        // uses up one of the 4096 rounds.
        if (!device) continue;
        const char* action = udev_device_get_action(device.get());
        const char* subsystem = udev_device_get_subsystem(device.get());
        if (action == nullptr || !(equals(subsystem, "usb") || equals(subsystem, "tty"))) continue;
        events.push_back({action, sysPathOf(device.get())});
    }
    return events;
}

}  // namespace dialdeck::hostlinux
