/*
 * Builds fake USB devices in a umockdev testbed and plays the phone's end of its usbfs node. The
 * device functions write umockdev descriptions, which Testbed::add() puts into the mocked sysfs
 * and unplug() takes out again. PhoneUsb answers the ioctls that libusb makes on the node: a
 * submitted transfer is recorded and answered at once, then waits in a queue until it is reaped or
 * cancelled. The test sets the phone's behaviour and reads the record while ioctls may be running,
 * so one mutex guards that state.
 */
#include "Testbed.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace dialdeck::hostlinux::test {
namespace {

// umockdev_ioctl_data_resolve() hands its caller a reference; this gives it back on every way out
// of a case.
struct DataUnref {
    void operator()(UMockdevIoctlData* data) const { g_object_unref(data); }
};
using DataPtr = std::unique_ptr<UMockdevIoctlData, DataUnref>;

// Each value must fit in one byte: the buffer holds two digits, so 0x100 would be cut to "10".
// Callers split wider values first.
std::string hexBytes(std::initializer_list<unsigned> bytes) {
    std::string text;
    for (const unsigned byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

// Descriptions name devices relative to /sys. The prefix is cut by length, unchecked, so the path
// has to begin with it.
std::string withoutSys(const std::string& sysPath) {
    return sysPath.substr(std::strlen("/sys"));
}

std::string baseName(const std::string& path) {
    // Without a slash rfind() gives npos, which wraps to 0 when one is added, and the whole text
    // is returned.
    return path.substr(path.rfind('/') + 1);
}

// Bus and address are padded as in the kernel's node names: 5 becomes "005".
std::string threeDigits(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03u", n);
    return text;
}

// An empty driver means that no driver is bound, an empty name that the interface has no name
// attribute; usbDevice() then leaves the line out.
struct InterfaceSpec {
    unsigned number, cls, subclass, protocol;
    std::string driver, name;
};

struct UsbDeviceSpec {
    std::string sysPath;
    unsigned bus, address;
    unsigned vendor, product, revision;
    std::string manufacturer, productName;
    unsigned deviceClass;
};

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// The descriptors libusb reads from sysfs: the device, one configuration, its interfaces.
std::string descriptors(const UsbDeviceSpec& d, const std::vector<InterfaceSpec>& interfaces) {
    const auto count = static_cast<unsigned>(interfaces.size());
    // The configuration's total length covers its own 9 bytes and 9 for each interface, as no
    // endpoints are described: two interfaces give 27, written 1B 00.
    const unsigned total = 9 + 9 * count;
    // Values of two bytes go low byte first, so vendor 0x22B8 is written B8 22.
    std::string text = hexBytes({0x12, 0x01, 0x00, 0x02, d.deviceClass, 0x00, 0x00, 0x40,
                                 d.vendor & 0xFF, d.vendor >> 8, d.product & 0xFF, d.product >> 8,
                                 d.revision & 0xFF, d.revision >> 8, 0x01, 0x02, 0x00, 0x01});
    text += hexBytes({0x09, 0x02, total & 0xFF, total >> 8, count, 0x01, 0x00, 0x80, 0xFA});
    for (const auto& i : interfaces) {
        text += hexBytes({0x09, 0x04, i.number, 0x00, 0x00, i.cls, i.subclass, i.protocol, 0x00});
    }
    return text;
}

// A USB device and its interfaces, parent first.
std::string usbDevice(const UsbDeviceSpec& d, const std::vector<InterfaceSpec>& interfaces) {
    const std::string node = "bus/usb/" + threeDigits(d.bus) + "/" + threeDigits(d.address);
    // In umockdev's format P is the sysfs path, N the device node, E a udev property, A a sysfs
    // attribute and H a binary attribute in hex. A blank line ends each device. The ids appear
    // both as attributes and in the descriptors, and both come from the same spec so that they
    // agree.
    std::string text = "P: " + withoutSys(d.sysPath) + "\nN: " + node +
                       "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=" +
                       threeDigits(d.bus) + "\nE: DEVNUM=" + threeDigits(d.address) +
                       "\nE: DEVNAME=/dev/" + node + "\nA: idVendor=" + hex4(d.vendor) +
                       "\nA: idProduct=" + hex4(d.product) + "\nA: bcdDevice=" + hex4(d.revision) +
                       "\nA: manufacturer=" + d.manufacturer + "\nA: product=" + d.productName +
                       "\nA: busnum=" + std::to_string(d.bus) +
                       "\nA: devnum=" + std::to_string(d.address) +
                       "\nA: bDeviceClass=" + hexBytes({d.deviceClass}) +
                       "\nA: bDeviceSubClass=00\nA: bDeviceProtocol=00\nA: bConfigurationValue=1\n"
                       "A: bNumConfigurations=1\nA: speed=12\nH: descriptors=" +
                       descriptors(d, interfaces) + "\n\n";
    for (const auto& i : interfaces) {
        // Interfaces are named after the port, configuration 1 and their number: number 8 of
        // device 1-3 is "1-3:1.8".
        const std::string sysName = baseName(d.sysPath) + ":1." + std::to_string(i.number);
        text += "P: " + withoutSys(d.sysPath) + "/" + sysName +
                "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n";
        if (!i.driver.empty()) text += "E: DRIVER=" + i.driver + "\n";
        text += "A: bInterfaceNumber=" + hexBytes({i.number}) +
                "\nA: bInterfaceClass=" + hexBytes({i.cls}) +
                "\nA: bInterfaceSubClass=" + hexBytes({i.subclass}) +
                "\nA: bInterfaceProtocol=" + hexBytes({i.protocol}) + "\n";
        if (!i.name.empty()) text += "A: interface=" + i.name + "\n";
        text += "\n";
    }
    return text;
}

std::uint16_t littleEndian(const std::uint8_t* bytes) {
    // The low byte comes first: 0x08, 0x01 gives 0x0108.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

Testbed::Testbed() : testbed_(umockdev_testbed_new()) {
    if (testbed_ == nullptr) throw std::runtime_error("no umockdev testbed");
}

Testbed::~Testbed() {
    g_object_unref(testbed_);
}

void Testbed::add(const std::string& description) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, description.c_str(), &error)) {
        // The message is copied before g_clear_error() frees it.
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev: " + message);
    }
}

// Announces an action without touching the mocked tree; unplug() also removes the device.
void Testbed::uevent(const std::string& sysPath, const char* action) {
    umockdev_testbed_uevent(testbed_, sysPath.c_str(), action);
}

void Testbed::unplug(const std::string& sysPath) {
    // The event is sent first, while the device is still in the tree.
    uevent(sysPath, "remove");
    // umockdev drops only the bus link of the device it removes: remove the children one by
    // one, deepest first, so that the same devices can be added again.
    gchar* sysDir = umockdev_testbed_get_sys_dir(testbed_);
    // The mocked /sys is a real directory elsewhere, so the walk needs its path in the file
    // system. A device that was never added has no directory there, and the iterator throws.
    const std::filesystem::path root = std::string(sysDir) + withoutSys(sysPath);
    g_free(sysDir);
    std::vector<std::string> children;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // A directory with a uevent file is a device. Symbolic links are passed over because they
        // point to entries that live elsewhere in the tree.
        if (entry.is_directory() && !entry.is_symlink() &&
            std::filesystem::exists(entry.path() / "uevent")) {
            children.push_back(sysPath + "/" +
                               std::filesystem::relative(entry.path(), root).string());
        }
    }
    // A child's path contains its parent's and is longer, so sorting by length puts children
    // first: "1-2/1-2:1.0/tty/ttyACM0" goes before "1-2/1-2:1.0".
    std::sort(children.begin(), children.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& child : children) umockdev_testbed_remove_device(testbed_, child.c_str());
    umockdev_testbed_remove_device(testbed_, sysPath.c_str());
}

// The test's end of the mocked terminal: what the program writes to the devnode can be read here.
int Testbed::ttyPeer(const std::string& devnode) const {
    return umockdev_testbed_get_dev_fd(testbed_, devnode.c_str());
}

std::string Testbed::realPath(const std::string& devnode) const {
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    // The devnode must begin with a slash, as none is put between the two parts.
    std::string path = std::string(root) + devnode;
    g_free(root);
    return path;
}

namespace devices {

// Interface 8 is the one the host lists as the command interface, which gives "usb:001:005:8" for
// bus 1, address 5. Interface 0 differs from it by number and name alone, so a search by class
// would match both.
std::string p2kPhone(const std::string& sysPath, unsigned bus, unsigned address) {
    return usbDevice({sysPath, bus, address, 0x22B8, 0x4902, 0x0001, "Motorola Inc.",
                      "Motorola Phone (E398)", 0x00},
                     {{0, 0xFF, 0xFF, 0xFF, "", "Motorola Data Interface"},
                      {8, 0xFF, 0xFF, 0xFF, "", "Motorola Test Command Interface"}});
}

// Describes the USB device without a tty. Its port exists once modemTty() is added for the same
// sysPath, and tests use the gap between the two.
std::string modemPhone(const std::string& sysPath, unsigned bus, unsigned address) {
    return usbDevice({sysPath, bus, address, 0x22B8, 0x3802, 0x0001, "Motorola Inc.",
                      "Motorola Phone (V3)", 0x02},
                     {{0, 0x02, 0x02, 0x01, "cdc_acm", "Motorola Communication Interface"},
                      {1, 0x0A, 0x00, 0x00, "cdc_acm", "Motorola Data Interface"}});
}

// The tty hangs below interface 1.0 of its device, so the device has to be added first. For device
// 1-4 and ttyACM1 the path ends in "1-4/1-4:1.0/tty/ttyACM1".
std::string modemTty(const std::string& deviceSysPath, const std::string& ttyName, unsigned minor) {
    return "P: " + withoutSys(deviceSysPath) + "/" + baseName(deviceSysPath) + ":1.0/tty/" +
           ttyName + "\nN: " + ttyName + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + ttyName +
           "\nE: MAJOR=166\nE: MINOR=" + std::to_string(minor) +
           "\nA: dev=166:" + std::to_string(minor) + "\n\n";
}

std::string mouse(unsigned address) {
    return usbDevice(
        {kMouse, 2, address, 0x046D, 0xC077, 0x7200, "Logitech", "USB Optical Mouse", 0x00},
        {{0, 0x03, 0x01, 0x02, "usbhid", ""}});
}

// Has the names, the classes and even the tty of a phone in modem mode, but another vendor id than
// the phones' 0x22B8, so names alone would let it through.
std::string impostor() {
    return usbDevice(
               {kImpostor, 2, 9, 0x046D, 0xC52B, 0x1200, "Logitech", "Motorola USB Modem", 0x02},
               {{0, 0x02, 0x02, 0x01, "cdc_acm", "Motorola USB Modem"},
                {1, 0x0A, 0x00, 0x00, "cdc_acm", ""}}) +
           modemTty(kImpostor, "ttyACM5", 5);
}

// Has the ids of p2kPhone() but a single interface, number 0, with no name, so there is no command
// interface to find.
std::string oddPhone() {
    return usbDevice({kOddPhone, 1, 7, 0x22B8, 0x4902, 0x0001, "Motorola Inc.", kOddProduct, 0x00},
                     {{0, 0xFF, 0xFF, 0xFF, "", ""}});
}

}  // namespace devices

// The handler is given this as its data, so the object must not move, and the testbed must outlive
// it because the destructor detaches from it.
PhoneUsb::PhoneUsb(Testbed& testbed, std::string devnode)
    : testbed_(testbed), devnode_(std::move(devnode)), handler_(umockdev_ioctl_base_new()) {
    g_signal_connect_after(handler_, "handle-ioctl", G_CALLBACK(&PhoneUsb::onIoctl), this);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_.get(), devnode_.c_str(), handler_, &error)) {
        g_clear_error(&error);
        // The destructor does not run when the constructor throws, so the handler is released
        // here.
        g_object_unref(handler_);
        throw std::runtime_error("umockdev: cannot attach to " + devnode_);
    }
}

PhoneUsb::~PhoneUsb() {
    // Detached first, so that no new ioctl arrives while the handler and the queues are taken
    // down.
    umockdev_testbed_detach_ioctl(testbed_.get(), devnode_.c_str(), nullptr);
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
    // Transfers that were submitted but not reaped still hold the reference their queue took over.
    for (auto* list : {&pending_, &answered_, &discarded_}) {
        for (auto* urb : *list) g_object_unref(urb);
    }
}

std::vector<PhoneUsb::Transfer> PhoneUsb::transfers() const {
    // The copy is made under the lock, as a running ioctl may be adding to the list.
    std::lock_guard lock(mutex_);
    return transfers_;
}

int PhoneUsb::claims() const {
    std::lock_guard lock(mutex_);
    return claims_;
}

int PhoneUsb::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void PhoneUsb::setReplyData(std::vector<std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    replyData_ = std::move(data);
}

// With false, later status requests stay pending until answerPending() or a cancel. Requests
// already queued are not affected.
void PhoneUsb::setStatusAnswered(bool answered) {
    std::lock_guard lock(mutex_);
    statusAnswered_ = answered;
}

void PhoneUsb::answerPending() {
    std::lock_guard lock(mutex_);
    // Keeps the order of submission. The reply bytes were written at submission, so they show the
    // phone's state at that time, not now.
    answered_.insert(answered_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

void PhoneUsb::setInterfaceDriver(std::string driver) {
    std::lock_guard lock(mutex_);
    interfaceDriver_ = std::move(driver);
}

// While set, each ioctl fails with ENODEV, reaping included, so queued transfers stay where they
// are.
void PhoneUsb::setUnplugged(bool unplugged) {
    std::lock_guard lock(mutex_);
    unplugged_ = unplugged;
}

// Counts transfers handed back by a reap, cancelled ones too: 1 lets the first finish and fails
// the next ioctl. Zero turns the countdown off.
void PhoneUsb::setUnpluggedAfter(int transfers) {
    std::lock_guard lock(mutex_);
    unplugAfter_ = transfers;
}

// GObject calls a plain function; self is the pointer given when the signal was connected.
gboolean PhoneUsb::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<PhoneUsb*>(self)->handle(client);
}

// The phone's side of the exchange: a command (0x41/0x02) queues one reply, the status
// request (0xC1/0x00) tells whether it waits and its size, the fetch (0xC1/0x01) hands it
// over: count, sequence and command at the start, the data length at 14-15, the data from 18.
std::vector<std::uint8_t> PhoneUsb::answer(const Transfer& request, bool& answered) {
    answered = true;
    const std::uint8_t requestType = request.setup[0];
    const std::uint8_t code = request.setup[1];
    // A command with less than 8 bytes of data is taken but queues no reply.
    if (requestType == 0x41 && code == 0x02 && request.data.size() >= 8) {
        // Sequence and command are big-endian, unlike the setup packet: 00 01 00 13 gives sequence
        // 1, command 0x13. A further command before the fetch replaces both, as one reply is held
        // at a time.
        pendingSequence_ = static_cast<std::uint16_t>(request.data[0] << 8 | request.data[1]);
        pendingCommand_ = static_cast<std::uint16_t>(request.data[2] << 8 | request.data[3]);
        replyWaiting_ = true;
        return {};
    }
    // This size is six less than the 18 + n bytes that the fetch hands over: 4 bytes of data
    // report 16 and arrive as 22.
    const std::uint16_t size = static_cast<std::uint16_t>(12 + replyData_.size());
    if (requestType == 0xC1 && code == 0x00) {
        answered = statusAnswered_;
        return {0,
                0,
                0,
                0,
                0,
                static_cast<std::uint8_t>(replyWaiting_ ? 1 : 0),
                static_cast<std::uint8_t>(size >> 8),
                static_cast<std::uint8_t>(size)};
    }
    if (requestType == 0xC1 && code == 0x01 && replyWaiting_) {
        // A reply is handed over once; a second fetch falls through to the empty answer below.
        replyWaiting_ = false;
        const auto length = static_cast<std::uint16_t>(replyData_.size());
        std::vector<std::uint8_t> reply = {0x00,
                                           0x01,
                                           0x00,
                                           0x00,
                                           0x00,
                                           0x00,
                                           static_cast<std::uint8_t>(pendingSequence_ >> 8),
                                           static_cast<std::uint8_t>(pendingSequence_),
                                           static_cast<std::uint8_t>(pendingCommand_ >> 8),
                                           static_cast<std::uint8_t>(pendingCommand_),
                                           0x00,
                                           0x00,
                                           0x00,
                                           0x00,
                                           static_cast<std::uint8_t>(length >> 8),
                                           static_cast<std::uint8_t>(length),
                                           0x00,
                                           0x00};
        reply.insert(reply.end(), replyData_.begin(), replyData_.end());
        return reply;
    }
    // Other requests, and a fetch with nothing waiting, succeed without data.
    return {};
}

// TRUE tells umockdev that the ioctl was dealt with, even if it failed, so each such path
// completes the client exactly once. The lock is held throughout because answer() changes the
// phone's state without taking it.
gboolean PhoneUsb::handle(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard lock(mutex_);
    if (unplugged_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            DataPtr caps{umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr)};
            const guint32 value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                  USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
            std::memcpy(caps->data, &value, sizeof value);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_GETDRIVER: {
            if (interfaceDriver_.empty()) {
                // ENODATA is how usbfs says that no driver is bound to the interface.
                umockdev_ioctl_client_complete(client, -1, ENODATA);
                return TRUE;
            }
            DataPtr data{umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr)};
            auto* answer = reinterpret_cast<usbdevfs_getdriver*>(data->data);
            std::snprintf(answer->driver, sizeof answer->driver, "%s", interfaceDriver_.c_str());
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        // Claims, releases and driver requests all succeed and share one counter, so claiming and
        // releasing an interface adds 2.
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
        case USBDEVFS_IOCTL:
            ++claims_;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_SUBMITURB: {
            DataPtr urbData{umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr)};
            auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
            // A control transfer's buffer begins with the 8-byte setup packet, so a shorter one
            // cannot be read.
            if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < 8) {
                umockdev_ioctl_client_complete(client, -1, EINVAL);
                return TRUE;
            }
            DataPtr buffer{umockdev_ioctl_data_resolve(
                urbData.get(), offsetof(usbdevfs_urb, buffer), urb->buffer_length, nullptr)};
            std::uint8_t* bytes = buffer->data;
            const std::size_t room = static_cast<std::size_t>(urb->buffer_length) - 8;
            // The length asked for in the setup packet is capped by the buffer: with 16 bytes in
            // total, a request for 32 moves 8. This keeps the copies below inside the buffer.
            const std::size_t length = std::min<std::size_t>(littleEndian(bytes + 6), room);
            const bool in = (bytes[0] & 0x80) != 0;
            Transfer transfer{{bytes, bytes + 8}, {}};
            if (!in) transfer.data.assign(bytes + 8, bytes + 8 + length);
            bool answered = true;
            const std::vector<std::uint8_t> reply = answer(transfer, answered);
            if (in) {
                // The reply is cut to what the host asked for and goes behind the setup packet,
                // which stays in place. The lengths reported leave those 8 bytes out.
                const std::size_t n = std::min(reply.size(), length);
                std::memcpy(bytes + 8, reply.data(), n);
                transfer.data.assign(reply.begin(), reply.begin() + static_cast<long>(n));
                urb->actual_length = static_cast<int>(n);
            } else {
                urb->actual_length = static_cast<int>(length);
            }
            urb->status = 0;
            // Recorded even if it stays pending, so transfers() counts unanswered requests too.
            // The queue takes over the urb's reference, which the reap gives up.
            transfers_.push_back(std::move(transfer));
            (answered ? answered_ : pending_).push_back(urbData.release());
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: {
            UMockdevIoctlData* urbData = nullptr;
            // Cancelled transfers are handed back before answered ones.
            if (!discarded_.empty()) {
                urbData = discarded_.front();
                discarded_.erase(discarded_.begin());
                auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
                // The kernel's status for a cancelled urb; any reply written at submission is
                // reported as zero bytes.
                urb->status = -ENOENT;
                urb->actual_length = 0;
            } else if (!answered_.empty()) {
                urbData = answered_.front();
                answered_.erase(answered_.begin());
            }
            if (urbData == nullptr) {
                umockdev_ioctl_client_complete(client, -1, EAGAIN);
                return TRUE;
            }
            DataPtr pointer{umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr)};
            // Writes the urb's own address into the caller's pointer, which is how the client
            // knows which transfer ended. The queue's reference is dropped after that.
            umockdev_ioctl_data_set_ptr(pointer.get(), 0, urbData);
            g_object_unref(urbData);
            umockdev_ioctl_client_complete(client, 0, 0);
            // Pulled once the transfer is back with its owner, as nothing is then in flight.
            if (unplugAfter_ > 0 && --unplugAfter_ == 0) unplugged_ = true;
            return TRUE;
        }
        case USBDEVFS_DISCARDURB: {
            gulong address = 0;
            // The argument is the urb's address itself and not a structure to resolve, so it is
            // compared with the client addresses.
            std::memcpy(&address, arg->data, sizeof address);
            const auto it = std::find_if(pending_.begin(), pending_.end(),
                                         [&](auto* urb) { return urb->client_addr == address; });
            // A transfer that is already answered is not cancelled: it stays queued and is reaped
            // as usual.
            if (it == pending_.end()) {
                umockdev_ioctl_client_complete(client, -1, EINVAL);
                return TRUE;
            }
            ++cancelled_;
            discarded_.push_back(*it);
            pending_.erase(it);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        default:
            // Leaves requests that are not played here to umockdev.
            return FALSE;
    }
}

}  // namespace dialdeck::hostlinux::test
