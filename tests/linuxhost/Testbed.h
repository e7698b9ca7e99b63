#pragma once

#include <umockdev.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace dialdeck::hostlinux::test {

// A mocked sysfs and /dev (the program runs under umockdev-wrapper).
class Testbed {
  public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    UMockdevTestbed* get() const { return testbed_; }
    // Adds devices described in umockdev-record's format; each raises an "add" uevent.
    void add(const std::string& description);
    void uevent(const std::string& sysPath, const char* action);
    // Unplugs: the "remove" uevent of the device, then its sysfs tree goes.
    void unplug(const std::string& sysPath);
    // The far end of a mocked tty (it is backed by a pseudo-terminal).
    int ttyPeer(const std::string& devnode) const;
    // Where a mocked /dev node really lies, for changing its mode or access list.
    std::string realPath(const std::string& devnode) const;

  private:
    UMockdevTestbed* testbed_;
};

// The devices of the tests, in umockdev-record's format.
namespace devices {

inline const std::string kRoot = "/sys/devices/pci0000:00/0000:00:14.0";
// A phone in P2K mode at bus 1, address 5: interfaces 0 and 8 (the command interface).
inline const std::string kP2KPhone = kRoot + "/usb1/1-1";
// A phone in modem mode at bus 1, address 6: CDC-ACM interfaces 0 and 1, tty ttyACM0.
inline const std::string kModemPhone = kRoot + "/usb1/1-2";
// A mouse at bus 2, address 3 (another when it is plugged in again), behind a hub port: "2-1.4".
inline const std::string kMouse = kRoot + "/usb2/2-1/2-1.4";

std::string p2kPhone(const std::string& sysPath, unsigned bus, unsigned address);
std::string modemPhone(const std::string& sysPath, unsigned bus, unsigned address);
std::string modemTty(const std::string& deviceSysPath, const std::string& ttyName, unsigned minor);
std::string mouse(unsigned address = 3);
// A device of another vendor (0x046D) at bus 2, address 9, that claims to be the phone's modem:
// product "Motorola USB Modem", a CDC-ACM function and its tty ttyACM5.
inline const std::string kImpostor = kRoot + "/usb2/2-2";
std::string impostor();
// A Motorola device at bus 1, address 7, without a modem function, whose product string holds
// what must not reach a terminal.
inline const std::string kOddPhone = kRoot + "/usb1/1-5";
inline const std::string kOddProduct = "Motorola USB Modem \x1b]0;owned\x07\tE398";
std::string oddPhone();

}  // namespace devices

// The P2K phone behind a mocked usbfs node: it answers control URBs like a phone (the
// command, the status poll and the fetch of the reply) and records each one.
class PhoneUsb {
  public:
    struct Transfer {
        std::vector<std::uint8_t> setup;  // the 8 bytes as they went over the wire
        std::vector<std::uint8_t> data;   // what went out, or what the phone answered
    };

    PhoneUsb(Testbed& testbed, std::string devnode);
    ~PhoneUsb();
    PhoneUsb(const PhoneUsb&) = delete;
    PhoneUsb& operator=(const PhoneUsb&) = delete;

    std::vector<Transfer> transfers() const;
    // Interface claims, releases and driver detaches seen.
    int claims() const;
    // The data of the reply to the next command (1 byte by default).
    void setReplyData(std::vector<std::uint8_t> data);
    // false: status polls are never answered (they stay pending until cancelled).
    void setStatusAnswered(bool answered);
    // Answers the status polls left pending, as a phone that wakes up late.
    void answerPending();
    // true: usbfs answers every request with ENODEV, as for an unplugged device.
    void setUnplugged(bool unplugged);
    // Unplugged once this many more transfers have been answered and reaped.
    void setUnpluggedAfter(int transfers);
    int cancelled() const;
    // The kernel driver usbfs names for every interface (USBDEVFS_GETDRIVER); none by default.
    void setInterfaceDriver(std::string driver);

  private:
    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    gboolean handle(UMockdevIoctlClient* client);
    std::vector<std::uint8_t> answer(const Transfer& request, bool& answered);

    Testbed& testbed_;
    std::string devnode_;
    UMockdevIoctlBase* handler_;
    mutable std::mutex mutex_;  // the handler runs on umockdev's thread
    std::vector<Transfer> transfers_;
    std::vector<UMockdevIoctlData*> pending_;    // submitted, not answered
    std::vector<UMockdevIoctlData*> answered_;   // to be reaped
    std::vector<UMockdevIoctlData*> discarded_;  // cancelled, to be reaped
    std::vector<std::uint8_t> replyData_{0x01};
    std::uint16_t pendingSequence_ = 0;
    std::uint16_t pendingCommand_ = 0;
    bool replyWaiting_ = false;
    bool statusAnswered_ = true;
    bool unplugged_ = false;
    int unplugAfter_ = -1;
    int claims_ = 0;
    int cancelled_ = 0;
    std::string interfaceDriver_;
};

}  // namespace dialdeck::hostlinux::test
