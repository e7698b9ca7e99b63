#pragma once

#include <libudev.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/linux/DeviceRecord.h"

namespace dialdeck::hostlinux {

template <auto Release>
struct Releaser {
    template <class T>
    void operator()(T* p) const {
        Release(p);
    }
};
using UdevPtr = std::unique_ptr<udev, Releaser<udev_unref>>;
using UdevDevicePtr = std::unique_ptr<udev_device, Releaser<udev_device_unref>>;
using UdevEnumeratePtr = std::unique_ptr<udev_enumerate, Releaser<udev_enumerate_unref>>;
using UdevMonitorPtr = std::unique_ptr<udev_monitor, Releaser<udev_monitor_unref>>;

// What sysfs says of a device, for the device lists and for the examination alike.
bool isUsbDevice(udev_device* d);
bool isUsbInterface(udev_device* d);
// A sysfs attribute without its line break; nullopt when the device has none.
std::optional<std::string> attribute(udev_device* d, const char* name);
std::optional<unsigned> hexAttribute(udev_device* d, const char* name);
std::optional<unsigned> decimalAttribute(udev_device* d, const char* name);
// The USB device an interface belongs to.
udev_device* owningDevice(udev_device* interface);
std::string sysPathOf(udev_device* d);
// The devices of one subsystem at or below `parent`, in sysfs order.
std::vector<UdevDevicePtr> devicesBelow(udev* context, udev_device* parent, const char* subsystem);
// The interfaces of a USB device itself (not of a device behind a hub of it), in sysfs order.
std::vector<UdevDevicePtr> interfacesOf(udev* context, udev_device* device);
// A CDC-ACM (modem) function's communications interface.
bool isCdcAcmInterface(udev_device* interface);
// The USB devices of vendor 0x22B8, in sysfs order: the only ones that can be a phone, in either
// mode. Only the USB devices are looked at, never the other subsystems (the ttys of the
// machine, the input devices).
std::vector<UdevDevicePtr> motorolaDevices(udev* context);

// What a look at sysfs counts as present.
struct Presence {
    // When set, a device, interface or tty counts only once udev has announced it (its
    // rules, permissions included, have run): a record appears at the event of its last node
    // (a modem at its tty's), not at the first kernel event, and goes at the first removal
    // even while sysfs still shows it.
    const std::set<std::string>* announced = nullptr;

    bool ready(const std::string& sysPath) const;
};

// The Motorola (vendor 0x22B8) USB devices as Dialdeck's two kinds of device see them; a device
// of any other vendor is none of them, whatever its strings say:
// - a P2K interface: interface 8 of the device, path "usb:BBB:DDD:8", described as
//   "Motorola Test Command Interface";
// - a modem port: the device, path /dev/bus/usb/BBB/DDD, described by its product string; one
//   with a CDC-ACM function is the phone's modem, described as "Motorola USB Modem" with its
//   /dev/ttyACMn as path, and is left out until that tty exists.
// One test, describe(), says what of a device is of interest, for the scan and for every
// event of the monitor alike.
// Only sysfs attributes are read: no udev database, tags or initialisation state, which a
// freshly plugged device may not have yet.
class UdevDevices {
  public:
    UdevDevices();

    udev* context() const { return udev_.get(); }

    // The records present now, in sysfs order. Only what `presence` counts is looked at.
    std::vector<DeviceRecord> scan(const Presence& presence = {}) const;
    // The sys paths of every Motorola USB device present now, and of the USB interfaces and ttys
    // below them.
    std::set<std::string> presentPaths() const;

  private:
    UdevPtr udev_;
};

struct DeviceEvent {
    std::string action;  // "add", "remove", "change", "bind", ...
    std::string sysPath;
};

// The processed ("udev") events of USB devices and ttys.
class UdevMonitor {
  public:
    explicit UdevMonitor(udev* context);

    // Readable while events wait; -1 when no monitor could be made.
    int fd() const;
    // Every event waiting now, in arrival order; never blocks.
    std::vector<DeviceEvent> receiveAll();

  private:
    UdevMonitorPtr monitor_;
};

}  // namespace dialdeck::hostlinux
