// What doctor finds on the system, against mocked devices, with the rule folders, logind's
// state, /proc and the asking user the test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Testbed.h"
#include "host/linux/SystemExamination.h"

namespace dialdeck::hostlinux::test {
namespace {

namespace fs = std::filesystem;
using platform::Finding;
using Level = Finding::Level;

// The asking user in each test that does not set `places.uid` to 0. The same number names the
// login file in atSeat() and stands in the access list, so those must follow when it changes.
constexpr uid_t kUser = 1000;
const std::string kRule =
    "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"22b8\", TAG+=\"uaccess\", "
    "ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n";

// `line` put into a device description after the first line that starts with `after`.
std::string withLine(std::string description, const std::string& after, const std::string& line) {
    // `after` has to occur in the description and its line has to end in a newline: the new line
    // goes in just behind that newline, so with "E: SUBSYSTEM=tty" it becomes the next property of
    // the same device.
    const auto at = description.find(after);
    const auto end = description.find('\n', at);
    return description.insert(end + 1, line + "\n");
}

// Each test gets its own mocked devices, folder tree and `places`. A test first arranges these,
// then calls examine(), which is handed `places` as it stands at that moment; a test may therefore
// change something and examine again.
class ExaminationTest : public ::testing::Test {
  protected:
    ExaminationTest() {
        // The process number and the test's name keep tests that run side by side out of each
        // other's folders.
        root = fs::temp_directory_path() /
               ("dialdeck-examination-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed may have left a folder under the same process number, and its rules
        // and processes would turn up in the findings.
        fs::remove_all(root);
        for (const char* folder : {"etc-rules", "unread-rules", "users", "proc"})
            fs::create_directories(root / folder);
        places.procRoot = root / "proc";
        places.ruleFolders = {root / "etc-rules"};
        places.unreadRuleFolders = {root / "unread-rules"};
        places.loginUsers = root / "users";
        // The user is given here and not taken from the process, so the answers about access
        // concern user 1000 even when the tests run as root.
        places.uid = kUser;
        places.groups = {kUser};
        places.self = ::getpid();
    }
    // Links are removed and not followed, so what the entries under `fd` point to stays untouched.
    ~ExaminationTest() override { fs::remove_all(root); }

    // Replaces a file that is already there. The stream is a temporary, so the content is flushed
    // and the file closed before the call returns and examine() can read it.
    void write(const fs::path& path, const std::string& content) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
    void atSeat() {
        write(root / "users" / std::to_string(kUser), "STATE=active\nACTIVE_SEATS=seat0\n");
    }
    // A process of the test's /proc, with its name and the files it holds open.
    void process(int pid, const std::string& name, const std::vector<std::string>& open = {}) {
        const fs::path dir = root / "proc" / std::to_string(pid);
        write(dir / "comm", name + "\n");
        fs::create_directories(dir / "fd");
        // Numbers start after the three standard streams: process 812 below gets fd/3 to /dev/null
        // and fd/4 to /dev/ttyACM0. A link may be made whether its target exists or not.
        int fd = 3;
        for (const auto& target : open)
            fs::create_symlink(target, dir / "fd" / std::to_string(fd++));
    }
    // The usbfs node of the P2K phone as udev leaves it without the rule: others may only read.
    void plainNode() { ::chmod(bed.realPath("/dev/bus/usb/001/005").c_str(), 0664); }

    std::vector<Finding> examine() { return examineDevices(places); }
    std::string findingsText(const std::vector<Finding>& findings) {
        std::string text;
        for (const auto& f : findings)
            text += (f.level == Level::Ok     ? "ok "
                     : f.level == Level::Warn ? "warn "
                                              : "fail ") +
                    f.text + "\n";
        return text;
    }
    // The finding whose text holds `part`; fails the test when there is none.
    Finding find(const std::vector<Finding>& findings, const std::string& part) {
        // The first match wins, so `part` must be specific enough to hit one finding. A miss does
        // not stop the test: the caller goes on with an empty Finding, and its own checks may then
        // fail as well.
        for (const auto& f : findings)
            if (f.text.find(part) != std::string::npos) return f;
        ADD_FAILURE() << "no finding with \"" << part << "\" in:\n" << findingsText(findings);
        return {};
    }

    Testbed bed;
    fs::path root;
    ExaminationPlaces places;
};

TEST_F(ExaminationTest, NoMotorolaDeviceFails) {
    bed.add(devices::mouse());
    const auto findings = examine();
    // Without a phone there is this one finding and nothing about rules or ModemManager; the
    // assertion also guards the index below.
    ASSERT_EQ(findings.size(), 1u) << findingsText(findings);
    EXPECT_EQ(findings[0].level, Level::Fail);
    EXPECT_NE(findings[0].text.find("no Motorola device (USB vendor 22b8)"), std::string::npos);
}

// Each reason why the user may not open the phone, after the node's mode.
TEST_F(ExaminationTest, ANodeTheUserCannotOpenSaysWhy) {
    PhoneUsb usb(bed, "/dev/bus/usb/001/005");
    bed.add(devices::p2kPhone(devices::kP2KPhone, 1, 5));
    plainNode();
    struct Case {
        const char* situation;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"no rule", [] {}, "no udev rule for Motorola phones (vendor 22b8) is installed"},
        {"rule unread", [&] { write(root / "unread-rules" / "70-dialdeck.rules", kRule); },
         "unread-rules/70-dialdeck.rules, where udev does not read it"},
        {"not at the seat", [&] { write(root / "etc-rules" / "70-dialdeck.rules", kRule); },
         "this user has no active session on a seat"},
        {"rule not applied", [&] { atSeat(); }, "is installed but has not reached the device"},
    };
    // The cases build on each other and their order counts: the rule lies where udev does not read
    // it, then also where it does, then the user gets a session. Each step removes the reason
    // given before it and brings out the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        c.arrange();
        const auto findings = examine();
        EXPECT_EQ(find(findings, "in P2K mode (interface 8), /dev/bus/usb/001/005").level,
                  Level::Ok);
        const Finding denied = find(findings, "this user may not open /dev/bus/usb/001/005");
        EXPECT_EQ(denied.level, Level::Fail);
        // With 0664 user 1000, being neither the owner nor in group 0, gets only the last three
        // letters, r--, and lacks the right to write.
        EXPECT_NE(denied.text.find("rw-rw-r--, owner 0, group 0, access list: none"),
                  std::string::npos)
            << denied.text;
        EXPECT_EQ(find(findings, c.reason).level, Level::Fail);
    }
}

TEST_F(ExaminationTest, TheSeatsAccessListOrTheGroupLetsTheUserIn) {
    PhoneUsb usb(bed, "/dev/bus/usb/001/005");
    bed.add(devices::p2kPhone(devices::kP2KPhone, 1, 5));
    plainNode();
    const std::string node = bed.realPath("/dev/bus/usb/001/005");
    // user:1000:rw- and a mask that lets it through, as udev's uaccess gives it.
    const std::uint32_t version = 2;
    // The layout of the attribute's entries: 2 + 2 + 4 bytes, with no padding between them. Five
    // entries take 40 bytes, and with the version word in front the list is 44 bytes long.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {
        {0x01, 6, ~0u}, {0x02, 6, kUser}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    std::vector<char> acl(4 + sizeof entries);
    std::memcpy(acl.data(), &version, 4);
    std::memcpy(acl.data() + 4, entries, sizeof entries);
    // Fails on a file system that keeps no access lists; the message then gives the system's
    // reason.
    ASSERT_EQ(::setxattr(node.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
        << std::strerror(errno);
    // A refusal reads "may not open", which does not contain this text, so find() itself fails the
    // test if the user is kept out.
    EXPECT_EQ(find(examine(), "may open /dev/bus/usb/001/005").level, Level::Ok);

    ::removexattr(node.c_str(), "system.posix_acl_access");
    ::chmod(node.c_str(), 0660);
    // plugdev's; as root the node becomes root's too, otherwise it stays the user's (checked
    // result: glibc's fortified chown warns when it is dropped).
    [[maybe_unused]] const int owned = ::chown(node.c_str(), 0, 46);
    // With the access list gone and the mode 0660, others have no rights at all; once the node
    // belongs to root, membership in group 46 is what lets user 1000 in.
    places.groups = {kUser, 46};
    EXPECT_EQ(find(examine(), "may open /dev/bus/usb/001/005").level, Level::Ok);
}

TEST_F(ExaminationTest, AKernelDriverOnInterface8IsNamed) {
    PhoneUsb usb(bed, "/dev/bus/usb/001/005");
    // As root, the asking user is not held up by the node's mode, so the test turns on the driver
    // alone.
    places.uid = 0;
    bed.add(devices::p2kPhone(devices::kP2KPhone, 1, 5));
    EXPECT_EQ(find(examine(), "no kernel driver holds interface 8").level, Level::Ok);

    usb.setInterfaceDriver("moto_test");
    const Finding held = find(examine(), "interface 8 is held by a kernel driver");
    EXPECT_EQ(held.level, Level::Warn);
    // No driver link exists in sysfs here, so the command keeps the placeholder DRIVER. The
    // interface is still exact: port 1-1, configuration 1, interface 8.
    EXPECT_NE(held.text.find("1-1:1.8 | sudo tee /sys/bus/usb/drivers/DRIVER/unbind"),
              std::string::npos)
        << held.text;
}

TEST_F(ExaminationTest, AKernelDriverThatSysfsNamesIsGivenByName) {
    PhoneUsb usb(bed, "/dev/bus/usb/001/005");
    places.uid = 0;
    bed.add(devices::p2kPhone(devices::kP2KPhone, 1, 5));
    // The link by which sysfs names an interface's driver.
    gchar* sys = umockdev_testbed_get_sys_dir(bed.get());
    // substr(4) drops the leading "/sys" of the device's path, since the testbed's own sys folder
    // takes its place.
    const fs::path interface = std::string(sys) + devices::kP2KPhone.substr(4) + "/1-1:1.8";
    g_free(sys);
    fs::create_directories(interface.parent_path().parent_path() / "drivers" / "moto_test");
    fs::create_symlink("../drivers/moto_test", interface / "driver");
    // The driver is set apart from the link: this makes the interface held, while the link
    // supplies the name that replaces DRIVER in the command.
    usb.setInterfaceDriver("moto_test");
    EXPECT_NE(find(examine(), "held by the kernel driver moto_test")
                  .text.find("/sys/bus/usb/drivers/moto_test/unbind"),
              std::string::npos);
}

TEST_F(ExaminationTest, AModemWithoutItsTtyFails) {
    // Only the USB device is added, not its tty, which the tests below add with modemTty().
    bed.add(devices::modemPhone(devices::kModemPhone, 1, 6));
    const Finding modem = find(examine(), "in modem mode, but without a tty");
    EXPECT_EQ(modem.level, Level::Fail);
    EXPECT_NE(modem.text.find("1-2 (Motorola Phone (V3), 22b8:3802)"), std::string::npos);
}

TEST_F(ExaminationTest, ModemManagerAndOtherHoldersOfTheTty) {
    places.uid = 0;
    bed.add(devices::modemPhone(devices::kModemPhone, 1, 6));
    bed.add(devices::modemTty(devices::kModemPhone, "ttyACM0", 0));
    auto findings = examine();
    EXPECT_EQ(find(findings, "in modem mode, its port /dev/ttyACM0").level, Level::Ok);
    EXPECT_EQ(find(findings, "ModemManager is not running").level, Level::Ok);

    // minicom has the port as its second open file, so looking at the first is not enough; bash
    // holds another port and must not be reported.
    process(700, "ModemManager", {"/dev/ttyACM0"});
    process(812, "minicom", {"/dev/null", "/dev/ttyACM0"});
    process(900, "bash", {"/dev/ttyACM1"});
    findings = examine();
    EXPECT_EQ(find(findings, "/dev/ttyACM0 is open in process 700 (ModemManager)").level,
              Level::Warn);
    EXPECT_EQ(find(findings, "/dev/ttyACM0 is open in process 812 (minicom)").level, Level::Warn);
    // Searches the whole text, because find() would fail the test for a finding that is rightly
    // absent.
    EXPECT_EQ(findingsText(findings).find("process 900"), std::string::npos);
    EXPECT_EQ(find(findings, "ModemManager runs and the phone lacks ID_MM_DEVICE_IGNORE").level,
              Level::Warn);
}

TEST_F(ExaminationTest, ModemManagerLeavesAMarkedPhoneAlone) {
    places.uid = 0;
    process(700, "ModemManager");
    bed.add(devices::modemPhone(devices::kModemPhone, 1, 6));
    // The mark is a udev property of the tty, not of the USB device; without it the same setup
    // gives the warning of the test above.
    bed.add(withLine(devices::modemTty(devices::kModemPhone, "ttyACM0", 0), "E: SUBSYSTEM=tty",
                     "E: ID_MM_DEVICE_IGNORE=1"));
    EXPECT_EQ(find(examine(), "ModemManager runs and leaves the phone alone").level, Level::Ok);
}

TEST_F(ExaminationTest, APhoneInAnotherUsbModeFails) {
    std::string device = devices::mouse();
    // 13 is the length of "idVendor=046d". The mouse then counts as a Motorola device with neither
    // interface 8 nor a modem. Should the mouse's description lose that text, replace() throws and
    // the test fails.
    device.replace(device.find("idVendor=046d"), 13, "idVendor=22b8");
    bed.add(device);
    EXPECT_EQ(find(examine(), "neither in P2K mode (no interface 8) nor a modem").level,
              Level::Fail);
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
