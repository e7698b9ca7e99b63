/*
 * Examines the Motorola phones on the USB bus and turns what it learns into graded findings worded
 * for the user. examineDevices reads each phone from udev into a plain record, then sends that
 * record down one path: the P2K checks, the modem checks, or a failure when it is neither. Both
 * sets of checks call examineAccess, which works out from the node's owner, mode and access list
 * whether the user may open it and, on a refusal, asks whyNot for the cause. The user's ids and
 * the folders to search come from an ExaminationPlaces, which systemPlaces fills for the running
 * process.
 */
#include "host/linux/SystemExamination.h"

#include <dirent.h>
#include <libudev.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/linux/DeviceRecord.h"
#include "host/linux/UdevDevices.h"
#include "host/linux/UsbTransfer.h"

#ifndef DIALDECK_INSTALL_PREFIX
// Stands in when the build gives no prefix. systemPlaces joins it to a string literal at compile
// time, so a definition from the build must be a quoted literal too.
#define DIALDECK_INSTALL_PREFIX "/usr/local"
#endif

namespace dialdeck::hostlinux {
namespace {

using platform::Finding;
using Level = Finding::Level;

constexpr const char* kRuleName = "70-dialdeck.rules";
// The reload makes udev read the new rule, and the trigger replays events for devices that are
// already plugged in. The first path is relative, so the command has to run in the folder that
// holds packaging.
constexpr const char* kRuleInstall =
    "sudo cp packaging/70-dialdeck.rules /etc/udev/rules.d/ && sudo udevadm control --reload && "
    "sudo udevadm trigger";

// libudev answers null for a name, driver or property that is not there, and a std::string must
// not be built from null. Absent and empty look the same to the callers.
std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// Cuts whitespace from the end and leaves the front alone. The cast is needed because isspace is
// undefined for negative values, which bytes above 0x7F are where char is signed.
std::string trimmed(std::string value) {
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
        value.pop_back();
    }
    return value;
}

// What a Motorola device offers Dialdeck.
struct Phone {
    std::string name;  // "1-2 (Motorola Phone (V3), 22b8:3802)"
    std::string sysName;
    // 0 means that the attribute was missing or no number; examineP2K then does not try to open
    // the device over USB.
    unsigned bus = 0, address = 0;
    bool p2k = false;        // interface 8 is there
    std::string p2kDriver;   // the kernel driver bound to it, as sysfs says
    std::string p2kSysName;  // "1-1:1.8"
    bool modem = false;      // a CDC-ACM function
    std::string tty;         // its node, when the kernel made one
    bool ignoredByModemManager = false;
};

// Copies what the checks need into strings and numbers, so the record stays valid after the udev
// device is released. Both p2k and modem can be set for one phone; examineDevices then goes by
// p2k.
Phone describePhone(udev* context, udev_device* device) {
    Phone phone;
    phone.sysName = text(udev_device_get_sysname(device));
    phone.bus = decimalAttribute(device, "busnum").value_or(0);
    phone.address = decimalAttribute(device, "devnum").value_or(0);
    // Sixteen bytes suffice: "22b8:" takes 5, an unsigned prints at most 8 hex digits, and the
    // terminator takes 1. A missing product id prints as 22b8:0000.
    char ids[16];
    std::snprintf(ids, sizeof ids, "22b8:%04x", hexAttribute(device, "idProduct").value_or(0));
    // Without a product string the name keeps just the ids, as in "1-2 (22b8:3802)".
    const std::string product = attribute(device, "product").value_or("");
    phone.name = phone.sysName + " (" + (product.empty() ? "" : product + ", ") + ids + ")";
    phone.ignoredByModemManager =
        text(udev_device_get_property_value(device, "ID_MM_DEVICE_IGNORE")) == "1";
    for (const auto& interface : interfacesOf(context, device)) {
        // An interface whose number cannot be read gives an empty optional, which compares unequal
        // to the constant.
        if (hexAttribute(interface.get(), "bInterfaceNumber") == kP2KInterfaceNumber) {
            phone.p2k = true;
            phone.p2kSysName = text(udev_device_get_sysname(interface.get()));
            phone.p2kDriver = text(udev_device_get_driver(interface.get()));
        }
        if (isCdcAcmInterface(interface.get())) phone.modem = true;
    }
    if (phone.modem) {
        // The first tty below the device is taken as the port. The ignore property may sit on the
        // tty instead of the USB device, so either one sets the flag.
        for (const auto& tty : devicesBelow(context, device, "tty")) {
            const char* node = udev_device_get_devnode(tty.get());
            phone.tty = node != nullptr ? node : "/dev/" + text(udev_device_get_sysname(tty.get()));
            if (text(udev_device_get_property_value(tty.get(), "ID_MM_DEVICE_IGNORE")) == "1")
                phone.ignoredByModemManager = true;
            break;
        }
    }
    return phone;
}

// --- who may open a node

constexpr std::uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08,
                        kAclMask = 0x10, kAclOther = 0x20;

// One entry of the xattr, 8 bytes long: 2 for the tag, 2 for the permission bits, 4 for the id.
// The id has a meaning just for named users and named groups.
struct AclEntry {
    std::uint16_t tag = 0;
    std::uint16_t perm = 0;
    std::uint32_t id = 0;
};

// The access list of a file (its POSIX ACL in the kernel's xattr form); empty without one.
std::vector<AclEntry> accessList(const std::string& path) {
    std::vector<AclEntry> entries;
    char buffer[1024];
    // A file without a list makes the call return -1, which the size check below turns into an
    // empty result, so mayReadWrite falls back to the plain mode. The buffer has room for the
    // 4-byte header and 127 entries.
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    if (size < 4) return entries;
    std::uint32_t version = 0;
    std::memcpy(&version, buffer, 4);
    // The offsets used below belong to version 2 of the layout, so any other version is treated as
    // no list.
    if (version != 2) return entries;
    // Takes whole entries only. A list of 44 bytes gives five, at offsets 4, 12, 20, 28 and 36; at
    // 44 the next one would not fit.
    for (ssize_t at = 4; at + 8 <= size; at += 8) {
        AclEntry entry;
        // memcpy, because the bytes of a char buffer may not be read through a pointer to a wider
        // integer, whatever their alignment.
        std::memcpy(&entry.tag, buffer + at, 2);
        std::memcpy(&entry.perm, buffer + at + 2, 2);
        std::memcpy(&entry.id, buffer + at + 4, 4);
        entries.push_back(entry);
    }
    return entries;
}

// Whether the user may read and write the file, as the kernel decides it from the owner, the
// group, the mode and the access list.
bool mayReadWrite(const struct stat& st, const std::vector<AclEntry>& acl,
                  const ExaminationPlaces& who) {
    // Octal 6 is read (4) plus write (2). The comparisons below ask for both bits, so a node that
    // can merely be read counts as refused.
    constexpr unsigned kReadWrite = 06;
    // Root is answered first, since permission bits do not hold it back.
    if (who.uid == 0) return true;
    const auto inGroup = [&who](gid_t gid) {
        return std::find(who.groups.begin(), who.groups.end(), gid) != who.groups.end();
    };
    // The owner is judged by the owner bits alone, even when the group could do more: with mode
    // 0460 the owner has 4 & 6 = 4, not 6, and is refused.
    if (st.st_uid == who.uid) return ((st.st_mode >> 6) & kReadWrite) == kReadWrite;
    // Without a list a group member is judged by the group bits and never reaches the others'
    // bits. With mode 0664 a member gets 6 and passes, while an outsider gets 4 and does not.
    if (acl.empty()) {
        if (inGroup(st.st_gid)) return ((st.st_mode >> 3) & kReadWrite) == kReadWrite;
        return (st.st_mode & kReadWrite) == kReadWrite;
    }
    // The mask caps named users and all group entries. It is looked up in a pass of its own
    // because it may stand after the entries it limits; 07 leaves them unchanged when there is
    // none.
    unsigned mask = 07;
    for (const auto& e : acl) {
        if (e.tag == kAclMask) mask = e.perm;
    }
    // An entry for this very user settles the matter, and the groups are not asked any more. With
    // rw- under a mask of r-- the result is 6 & 4 & 6 = 4, a refusal.
    for (const auto& e : acl) {
        if (e.tag == kAclUser && e.id == who.uid) return (e.perm & mask & kReadWrite) == kReadWrite;
    }
    bool groupMatched = false;
    for (const auto& e : acl) {
        const bool matches = (e.tag == kAclGroupObj && inGroup(st.st_gid)) ||
                             (e.tag == kAclGroup && inGroup(static_cast<gid_t>(e.id)));
        if (!matches) continue;
        groupMatched = true;
        // One entry must grant both bits: read from one group and write from another do not add
        // up. A later matching entry can still grant what an earlier one did not.
        if ((e.perm & mask & kReadWrite) == kReadWrite) return true;
    }
    // A matching group that grants too little ends the search, even if the entry for others would
    // allow reading and writing.
    if (groupMatched) return false;
    for (const auto& e : acl) {
        // The mask does not apply to others, so the permission is used as it stands.
        if (e.tag == kAclOther) return (e.perm & kReadWrite) == kReadWrite;
    }
    return false;
}

// Renders the mode in the manner of ls, for owner, group and others in turn: a character device
// with mode 0660 becomes "crw-rw----". Types other than a device or regular file show as "?".
std::string modeText(const struct stat& st) {
    std::string mode = S_ISCHR(st.st_mode) ? "c" : S_ISREG(st.st_mode) ? "-" : "?";
    for (int shift = 6; shift >= 0; shift -= 3) {
        const unsigned bits = (st.st_mode >> shift) & 07;
        mode += (bits & 4) ? 'r' : '-';
        mode += (bits & 2) ? 'w' : '-';
        mode += (bits & 1) ? 'x' : '-';
    }
    return mode;
}

std::string permText(std::uint16_t perm) {
    return std::string(perm & 4 ? "r" : "-") + (perm & 2 ? "w" : "-") + (perm & 1 ? "x" : "-");
}

// Lists just the named users and groups, since the mode text covers the rest. Where a list exists,
// the kernel shows its mask in the group bits of the mode, and the permissions printed here are
// those before the mask is applied.
std::string nodeText(const std::string& path, const struct stat& st,
                     const std::vector<AclEntry>& acl) {
    std::string result = path + " is " + modeText(st) + ", owner " + std::to_string(st.st_uid) +
                         ", group " + std::to_string(st.st_gid);
    std::string users;
    for (const auto& e : acl) {
        if (e.tag == kAclUser)
            users += (users.empty() ? "" : " ") + std::string("user:") + std::to_string(e.id) +
                     ":" + permText(e.perm);
        if (e.tag == kAclGroup)
            users += (users.empty() ? "" : " ") + std::string("group:") + std::to_string(e.id) +
                     ":" + permText(e.perm);
    }
    return result + ", access list: " + (users.empty() ? "none" : users);
}

// --- the rule

struct RuleFile {
    std::string path;
    // Set when the file mentions uaccess, the tag by which logind opens a device to the user at
    // the seat. whyNot looks at the seats just in that case.
    bool uaccess = false;
};

// The first rule file in the folders that names Motorola's vendor id.
std::optional<RuleFile> findRule(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        // With an error code a missing or unreadable folder yields an empty iteration instead of
        // an exception, so the search goes on to the next folder.
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".rules") files.push_back(entry.path());
        }
        // A directory is listed in no particular order; sorting makes the first match within a
        // folder the same on each run. The folders themselves keep the caller's order.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file);
            std::ostringstream content;
            // A file that cannot be opened leaves the content empty and so matches nothing.
            content << in.rdbuf();
            std::string lower = content.str();
            // Lower case lets an id written as 22B8 match too. The unsigned char parameter keeps
            // tolower defined for bytes above 0x7F.
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (lower.find("22b8") != std::string::npos)
                return RuleFile{file.string(), lower.find("uaccess") != std::string::npos};
        }
    }
    return std::nullopt;
}

// The seats where the user has an active session, as logind keeps them.
std::string activeSeats(const ExaminationPlaces& places) {
    // Without a state file for this uid the first getline fails, and the empty result reads as no
    // active seat.
    std::ifstream in(places.loginUsers + "/" + std::to_string(places.uid));
    std::string line;
    while (std::getline(in, line)) {
        // 13 is the length of "ACTIVE_SEATS=", so "ACTIVE_SEATS=seat0" gives "seat0". A key with
        // nothing after it gives the same empty result as a missing key.
        if (line.starts_with("ACTIVE_SEATS=")) return trimmed(line.substr(13));
    }
    return {};
}

// Why the user may not open a node, in the order a user would mend it.
std::vector<Finding> whyNot(const std::string& who, const ExaminationPlaces& places) {
    const auto rule = findRule(places.ruleFolders);
    // The first cause that fits ends the search, and the list returned holds one finding. Folders
    // that udev reads come first, so a stray copy elsewhere is not blamed when a rule is installed
    // properly.
    if (!rule) {
        if (const auto unread = findRule(places.unreadRuleFolders)) {
            return {{Level::Fail, who + ": the udev rule is in " + unread->path +
                                      ", where udev does not read it: sudo cp " + unread->path +
                                      " /etc/udev/rules.d/ && sudo udevadm control --reload && "
                                      "sudo udevadm trigger"}};
        }
        return {
            {Level::Fail, who + ": no udev rule for Motorola phones (vendor 22b8) is installed: " +
                              kRuleInstall}};
    }
    // Seats matter just for a rule with uaccess; one that grants access by other means goes on to
    // the last answer.
    if (rule->uaccess && activeSeats(places).empty()) {
        return {{Level::Fail,
                 who + ": the rule " + rule->path +
                     " gives the phone to the user at the seat, and this user has no active "
                     "session on a seat (logged in from elsewhere, or another user's session is in "
                     "front): use Dialdeck from the desktop's own session"}};
    }
    // udev applies rules when it handles an event for a device, so a phone plugged in before the
    // rule was installed keeps its old permissions until a trigger or a new plug-in.
    return {{Level::Fail, who + ": the rule " + rule->path +
                              " is installed but has not reached the device: sudo udevadm "
                              "control --reload && sudo udevadm trigger, or plug the phone in "
                              "again"}};
}

// Judges by the node's metadata and does not open the node. It adds one finding when the node is
// missing or may be opened; a refusal adds the node's state and then the reasons from whyNot.
void examineAccess(const std::string& who, const std::string& node, const ExaminationPlaces& places,
                   std::vector<Finding>& findings) {
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0) {
        findings.push_back(
            {Level::Fail, who + ": " + node + " is missing (" + std::strerror(errno) + ")"});
        return;
    }
    const auto acl = accessList(node);
    if (mayReadWrite(st, acl, places)) {
        findings.push_back({Level::Ok, who + ": this user may open " + node});
        return;
    }
    findings.push_back({Level::Fail, who + ": this user may not open " + node + " (" +
                                         nodeText(node, st, acl) + ")"});
    for (auto& reason : whyNot(who, places)) findings.push_back(std::move(reason));
}

// --- other programs

std::string commOf(const std::string& procRoot, const std::string& pid) {
    // The process may have ended since it was listed; the name is then empty.
    std::ifstream in(procRoot + "/" + pid + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::vector<std::string> processes(const std::string& procRoot) {
    std::vector<std::string> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(procRoot, error)) {
        const std::string name = entry.path().filename().string();
        // Entries of the proc folder with names made of digits are processes; the others, such as
        // "self" or "meminfo", are left out.
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) pids.push_back(name);
    }
    // Sorts by value: as text, "1000" would come before "999".
    std::sort(pids.begin(), pids.end(), [](const std::string& a, const std::string& b) {
        return std::stol(a) < std::stol(b);
    });
    return pids;
}

// The processes (besides this one) that have the node open, as far as this user may see.
std::vector<std::string> holders(const std::string& node, const ExaminationPlaces& places) {
    std::vector<std::string> found;
    for (const auto& pid : processes(places.procRoot)) {
        if (pid == std::to_string(places.self)) continue;
        std::error_code error;
        const std::string fds = places.procRoot + "/" + pid + "/fd";
        // Each entry is a link to an open file. The folder of a process this user may not inspect
        // cannot be listed, so the loop does not run and the process goes unreported.
        for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
            std::error_code linkError;
            const auto target = std::filesystem::read_symlink(entry.path(), linkError);
            // A descriptor can be closed between the listing and the reading of its link, hence
            // the error check. The comparison is on the path text, so the node must be named as
            // the kernel names it, not by another link to it.
            if (!linkError && target == node) {
                found.push_back(pid + " (" + commOf(places.procRoot, pid) + ")");
                // One mention per process is enough, however many descriptors it has on the node.
                break;
            }
        }
    }
    return found;
}

bool modemManagerRuns(const ExaminationPlaces& places) {
    const auto pids = processes(places.procRoot);
    return std::any_of(pids.begin(), pids.end(), [&places](const std::string& pid) {
        // The kernel cuts these names to 15 characters; "ModemManager" has 12, so it can be
        // compared whole.
        return commOf(places.procRoot, pid) == "ModemManager";
    });
}

void examineP2K(const Phone& phone, const ExaminationPlaces& places, UsbContext* usb,
                std::vector<Finding>& findings) {
    char node[48];
    // usbfs names its nodes with at least three digits: bus 1, address 7 is /dev/bus/usb/001/007.
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", phone.bus, phone.address);
    findings.push_back({Level::Ok, phone.name + ": in P2K mode (interface 8), " + node});
    examineAccess(phone.sysName, node, places, findings);
    // Has three states: true or false is the answer got over USB, and empty means that there was
    // none.
    std::optional<bool> active;
    // The address parts are narrowed to 8 bits below, where 256 would turn into 0, so values
    // outside 1 to 255 are not tried. A null context skips the question as well.
    if (usb != nullptr && phone.bus > 0 && phone.bus < 256 && phone.address > 0 &&
        phone.address < 256) {
        if (auto handle = usb->open({static_cast<std::uint8_t>(phone.bus),
                                     static_cast<std::uint8_t>(phone.address), kP2KInterfaceNumber},
                                    kMotorolaVendorId)) {
            active = handle->kernelDriverActive(kP2KInterfaceNumber);
        }
    }
    // Either source is enough: the answer over USB or a driver named by sysfs. When sysfs has no
    // name, the command shows DRIVER for the user to replace.
    if (active.value_or(false) || !phone.p2kDriver.empty()) {
        const std::string driver =
            phone.p2kDriver.empty() ? "a kernel driver" : "the kernel driver " + phone.p2kDriver;
        std::string text = phone.sysName + ": interface 8 is held by " + driver +
                           "; Dialdeck's requests pass it, but should keys not be taken: echo " +
                           phone.p2kSysName + " | sudo tee /sys/bus/usb/drivers/" +
                           (phone.p2kDriver.empty() ? "DRIVER" : phone.p2kDriver) + "/unbind";
        findings.push_back({Level::Warn, std::move(text)});
    } else if (active) {
        // Reached with an answer of false and no driver in sysfs. Without an answer from USB no
        // finding is added.
        findings.push_back({Level::Ok, phone.sysName + ": no kernel driver holds interface 8"});
    }
}

void examineModem(const Phone& phone, const ExaminationPlaces& places,
                  std::vector<Finding>& findings) {
    // Without a tty there is no node to check and nothing that could hold it open, so the
    // examination of this phone ends here.
    if (phone.tty.empty()) {
        findings.push_back({Level::Fail, phone.name +
                                             ": in modem mode, but without a tty: the kernel's "
                                             "cdc_acm driver has not taken it (sudo modprobe "
                                             "cdc_acm, or plug the phone in again)"});
        return;
    }
    findings.push_back({Level::Ok, phone.name + ": in modem mode, its port " + phone.tty +
                                       " ('dialdeckctl switch' or Dialdeck's window switches it "
                                       "to P2K mode)"});
    examineAccess(phone.sysName, phone.tty, places, findings);
    for (const auto& holder : holders(phone.tty, places)) {
        findings.push_back({Level::Warn, phone.sysName + ": " + phone.tty + " is open in process " +
                                             holder + ", which may keep the phone from switching"});
    }
    if (!modemManagerRuns(places)) {
        findings.push_back({Level::Ok, phone.sysName + ": ModemManager is not running"});
    } else if (phone.ignoredByModemManager) {
        findings.push_back({Level::Ok, phone.sysName +
                                           ": ModemManager runs and leaves the phone alone "
                                           "(ID_MM_DEVICE_IGNORE)"});
    } else {
        findings.push_back({Level::Warn, phone.sysName +
                                             ": ModemManager runs and the phone lacks "
                                             "ID_MM_DEVICE_IGNORE, so it holds the modem port for "
                                             "about ten seconds after each plug-in: install the "
                                             "udev rule (" +
                                             std::string(kRuleInstall) + ")"});
    }
}

// Resolves links in the part of the path that exists and tidies up the rest, so a missing folder
// works too. /lib/udev/rules.d and /usr/lib/udev/rules.d thus compare equal where /lib is a link
// to /usr/lib. On an error the path is returned as given.
std::string canonical(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

}  // namespace

ExaminationPlaces systemPlaces() {
    ExaminationPlaces places;
    // The order counts, since findRule returns the first match and that path is the one shown to
    // the user.
    places.ruleFolders = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                          "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
    std::vector<std::string> installed = {DIALDECK_INSTALL_PREFIX "/lib/udev/rules.d"};
    std::error_code error;
    // Finds the prefix from the running program: /opt/dialdeck/bin/dialdeckctl gives
    // /opt/dialdeck/lib/udev/rules.d. If the link cannot be read, the build's prefix alone is
    // used.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        installed.push_back((program.parent_path().parent_path() / "lib/udev/rules.d").string());
    for (const auto& folder : installed) {
        const std::string resolved = canonical(folder);
        // A prefix whose folder udev reads anyway, such as /usr/local, must not land in the unread
        // list, or whyNot could call a working place wrong. The second search keeps out a folder
        // that both candidates lead to.
        const bool read =
            std::any_of(places.ruleFolders.begin(), places.ruleFolders.end(),
                        [&](const std::string& f) { return canonical(f) == resolved; });
        if (!read && std::find(places.unreadRuleFolders.begin(), places.unreadRuleFolders.end(),
                               resolved) == places.unreadRuleFolders.end())
            places.unreadRuleFolders.push_back(resolved);
    }
    places.uid = ::getuid();
    // getgroups need not report the primary group, so it is added by itself. If it then appears
    // twice, nothing changes, since the list is just searched.
    places.groups.push_back(::getgid());
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        // The first call asked for the count alone. This one may return a different number or
        // fail, so just the entries it really filled are copied.
        const int got = ::getgroups(count, groups.data());
        if (got > 0)
            places.groups.insert(places.groups.end(), groups.begin(), groups.begin() + got);
    }
    places.self = ::getpid();
    return places;
}

std::vector<Finding> examineDevices(const ExaminationPlaces& places) {
    std::vector<Finding> findings;
    UdevPtr context(udev_new());
    if (!context) {
        findings.push_back({Level::Fail, "udev cannot be asked for the USB devices"});
        return findings;
    }
    std::vector<Phone> phones;
    // Reads all phones before examining the first, so an empty bus can be reported as such and no
    // USB context is made for it.
    for (const auto& device : motorolaDevices(context.get())) {
        phones.push_back(describePhone(context.get(), device.get()));
    }
    if (phones.empty()) {
        findings.push_back({Level::Fail,
                            "no Motorola device (USB vendor 22b8) is on the bus: plug the phone "
                            "in, with a cable that carries data (not one for charging only)"});
        return findings;
    }
    // One context serves all phones. The pointer handed on may be null, and examineP2K then does
    // without the answer over USB.
    const auto usb = UsbContext::create();
    for (const auto& phone : phones) {
        // Interface 8 is asked for first: a phone that offers both it and a modem is examined as
        // P2K.
        if (phone.p2k) {
            examineP2K(phone, places, usb.get(), findings);
        } else if (phone.modem) {
            examineModem(phone, places, findings);
        } else {
            findings.push_back({Level::Fail, phone.name +
                                                 ": neither in P2K mode (no interface 8) nor a "
                                                 "modem: set the phone's USB mode to modem or "
                                                 "data, not memory card or media"});
        }
    }
    return findings;
}

}  // namespace dialdeck::hostlinux
