/*
 * Saves, reads and stamps files in real temporary folders on Linux and checks both the messages
 * and what is left on disk. The fixture makes a folder for each test and removes it at the end,
 * after going back to the working folder of the start. Saves under another user or a size limit
 * run in a child process, which hands the message back as its report. Inode numbers tell how a
 * save was done: a replaced file has a new one, a file written in place keeps its own. Situations
 * that the machine cannot set up are printed as skipped.
 */
#include "host/linux/PosixTextFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>

#include "DiskFiles.h"
#include "Fakes.h"
#include "keymap/AssignmentFiles.h"

namespace dialdeck::hostlinux {
namespace {

namespace fs = std::filesystem;
using keymap::testing::errorOf;
using keymap::testing::namesIn;
using keymap::testing::readFile;
using keymap::testing::writeFile;

// Follows links, so it gives the mode of the file a link names. The mask drops the file type but
// keeps the set-id and sticky bits, without which 02664 would read as 0664.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(0, ::stat(path.c_str(), &st));
    return st.st_mode & 07777;
}

class PosixTextFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/dialdeck-files-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        dir = pattern;
        startDir = fs::current_path();
    }
    void TearDown() override {
        // The working folder goes back first, since a test may stand inside the folder that is
        // about to be removed.
        fs::current_path(startDir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    std::set<std::string> entries() const { return keymap::testing::namesIn(dir); }

    fs::path dir;
    fs::path startDir;
};

TEST_F(PosixTextFilesTest, ReadsBytesUnchanged) {
    // The length is given because a plain conversion would stop at the NUL after c. Eleven takes
    // in the ten bytes written out and the NUL that closes the literal.
    const std::string bytes("a\r\nb\n\rc\0d\xff", 11);
    writeFile(dir / "Items.itm", bytes);
    PosixTextFiles files(dir);
    EXPECT_EQ(bytes, files.readWhole("Items.itm"));
    EXPECT_TRUE(files.exists("Items.itm"));
    EXPECT_FALSE(files.exists("default.itm"));
}

TEST_F(PosixTextFilesTest, OpenErrorsNameTheFullPath) {
    PosixTextFiles files(dir);
    EXPECT_EQ(
        "Cannot open file \"" + (dir / "Items.itm").string() + "\". No such file or directory",
        errorOf([&] { files.readWhole("Items.itm"); }));
    fs::create_directory(dir / "default.itm");
    EXPECT_EQ("Cannot open file \"" + (dir / "default.itm").string() + "\". Is a directory",
              errorOf([&] { files.readWhole("default.itm"); }));
}

TEST_F(PosixTextFilesTest, BareNamesFollowTheCurrentDirectory) {
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    writeFile(dir / "b" / "itemindex.itm", "in b");
    // Made without a folder and before the working folder changes: the same object has to look for
    // a bare name in the working folder of the moment, at each call.
    PosixTextFiles files;
    fs::current_path(dir / "a");
    files.writeWhole("itemindex.itm", "in a");
    EXPECT_EQ("Cannot open file \"" + (dir / "a" / "default.itm").string() +
                  "\". No such file or directory",
              errorOf([&] { files.readWhole("default.itm"); }));
    fs::current_path(dir / "b");
    EXPECT_EQ("in b", files.readWhole("itemindex.itm"));
    EXPECT_EQ("in a", readFile(dir / "a" / "itemindex.itm"));
}

// The working folder removed under the program: the messages still name where the file was.
TEST_F(PosixTextFilesTest, AWorkingFolderRemovedIsNamedInTheMessages) {
    fs::create_directory(dir / "gone");
    fs::current_path(dir / "gone");
    fs::remove(dir / "gone");
    // getcwd fails once the folder is deleted, even for a process still inside it, so the full
    // path in this message cannot come from a plain getcwd call.
    PosixTextFiles files;
    EXPECT_EQ("Cannot create file \"" + (dir / "gone" / "itemindex.itm").string() +
                  "\". No such file or directory",
              errorOf([&] { files.writeWhole("itemindex.itm", "x"); }));
}

TEST_F(PosixTextFilesTest, WriteReplacesTheFileAndKeepsItsPermissions) {
    const fs::path target = dir / "itemindex.itm";
    writeFile(target, "old text that is longer than the new one");
    ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
    PosixTextFiles files(dir);
    files.writeWhole("itemindex.itm", "new\r\ntext");
    EXPECT_EQ("new\r\ntext", readFile(target));
    EXPECT_EQ(0640u, modeOf(target));
    EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, entries());

    // A new file gets the usual permissions of a new file.
    const mode_t mask = ::umask(022);
    // The mask is set to 022 to make the result the same for whoever runs the tests: 0666 without
    // 022 is 0644.
    files.writeWhole("fresh.itm", "");
    ::umask(mask);
    EXPECT_EQ(0644u, modeOf(dir / "fresh.itm"));
    EXPECT_EQ("", readFile(dir / "fresh.itm"));
}

TEST_F(PosixTextFilesTest, WriteThroughALinkReplacesTheFileItNames) {
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "itemindex.itm", "old");
    fs::create_symlink(dir / "real" / "itemindex.itm", dir / "itemindex.itm");
    PosixTextFiles(dir).writeWhole("itemindex.itm", "new");
    // A rename onto the link itself would put a plain file in its place and leave the old text in
    // real/, so both sides are checked, and also that no temporary file stays beside the real one.
    EXPECT_TRUE(fs::is_symlink(dir / "itemindex.itm"));
    EXPECT_EQ("new", readFile(dir / "real" / "itemindex.itm"));
    EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "real"))
            names.insert(e.path().filename());
        return names;
    }());
}

// Without any write bit the file is read-only, also for root.
TEST_F(PosixTextFilesTest, ReadOnlyFileIsLeftWhole) {
    const fs::path target = dir / "itemindex.itm";
    writeFile(target, "mine");
    ASSERT_EQ(0, ::chmod(target.c_str(), 0444));
    PosixTextFiles files(dir);
    // Root may open the file for writing in spite of its mode, so the refusal has to come from
    // looking at the bits. The empty text makes a wrong save visible: it would leave nothing of
    // "mine".
    EXPECT_EQ("Cannot create file \"" + target.string() + "\". The file is read-only",
              errorOf([&] { files.writeWhole("itemindex.itm", ""); }));
    EXPECT_EQ("mine", readFile(target));
    EXPECT_EQ(0444u, modeOf(target));
    EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, entries());
}

// Looks at the entry itself and not at what a link names, so a link is not taken for the file
// behind it.
struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
    return st;
}

// A POSIX access list that gives user 4242 read and write beside the owner.
bool giveAccessList(const fs::path& path) {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    // An entry takes 2 + 2 + 4 bytes with no padding, so the value is 4 + 5 * 8 = 44 bytes, laid
    // out as the kernel reads it. ~0u fills the id where an entry names no user or group.
    struct {
        std::uint32_t version = 2;
        Entry entries[5] = {
            {0x01, 6, ~0u}, {0x02, 6, 4242}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    } acl;
    return ::setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
}

// A save in each situation that the atomic replace cannot serve as it is: what the user is told,
// and what the folder holds after it. The atomic replace makes a new file (a new inode); a save
// in place keeps the old one.
struct Situation {
    const char* what;
    bool asNobody;  // the save runs as a user without root's rights, in a child process
    // Makes itemindex.itm and what stands around it; gives a reason when it cannot here.
    std::function<std::string(const fs::path& dir)> make;
    const char* error;  // the system's text in "Cannot create file ...", or nothing: saved
    std::function<void(const fs::path& dir)> check;
};

// For each situation make, save and check run in this order on a fresh folder. The lambdas share
// before and reader by reference: make fills them and check reads them, so a situation must not
// compare inodes unless its make called mine().
TEST_F(PosixTextFilesTest, SavesKeepWhatTheFileIs) {
    const std::string kNew = "new\r\ntext";
    const bool root = ::geteuid() == 0;
    ino_t before = 0;
    int reader = -1;  // the read end of a FIFO
    // The mode is set by chmod because the umask would take bits from a mode given at creation.
    // The inode number is read last, as the mark savedInPlace() compares with.
    auto mine = [&](const fs::path& d, mode_t mode) {
        writeFile(d / "itemindex.itm", "mine");
        ::chmod((d / "itemindex.itm").c_str(), mode);
        before = statOf(d / "itemindex.itm").st_ino;
    };
    auto savedInPlace = [&](const fs::path& d) {
        EXPECT_EQ(kNew, readFile(d / "itemindex.itm"));
        EXPECT_EQ(before, statOf(d / "itemindex.itm").st_ino);
    };
    const Situation situations[] = {
        {"a folder without write access", true,
         [&](const fs::path& d) {
             // The file has to be there before the folder is closed to new entries. The save runs
             // without root's rights, because root may create files in a 0555 folder.
             mine(d, 0666);
             ::chmod(d.c_str(), 0555);
             return std::string();
         },
         nullptr,
         [&](const fs::path& d) {
             savedInPlace(d);
             EXPECT_EQ(0666u, modeOf(d / "itemindex.itm"));
             EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, namesIn(d));
         }},
        {"another owner's file, written by a user with write access", true,
         [&](const fs::path& d) {
             if (!root) return std::string("needs root to make");
             mine(d, 0666);
             ::chmod(d.c_str(), 0777);  // the folder would take a new file
             return std::string();
         },
         nullptr,
         [&](const fs::path& d) {
             savedInPlace(d);
             // A replacement made by the other user would belong to that user; uid 0 shows that
             // the old file is still the one in use.
             EXPECT_EQ(0u, statOf(d / "itemindex.itm").st_uid);
             EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, namesIn(d));
         }},
        {"another owner's file, written by root", false,
         [&](const fs::path& d) {
             if (!root) return std::string("needs root");
             mine(d, 0640);
             EXPECT_EQ(0, ::chown((d / "itemindex.itm").c_str(), 4242, 4343));
             return std::string();
         },
         nullptr,
         [&](const fs::path& d) {
             // No inode is compared: root can give a new file to 4242:4343, so either way of
             // saving is right as long as owner, group and mode stay.
             const struct stat st = statOf(d / "itemindex.itm");
             EXPECT_EQ(kNew, readFile(d / "itemindex.itm"));
             EXPECT_EQ(4242u, st.st_uid);
             EXPECT_EQ(4343u, st.st_gid);
             EXPECT_EQ(0640u, st.st_mode & 07777);
         }},
        {"a second hard link", false,
         [&](const fs::path& d) {
             mine(d, 0644);
             fs::create_hard_link(d / "itemindex.itm", d / "other name");
             return std::string();
         },
         nullptr,
         [&](const fs::path& d) {
             savedInPlace(d);
             EXPECT_EQ(kNew, readFile(d / "other name"));
         }},
        {"a set-group-id bit", false,
         [&](const fs::path& d) {
             mine(d, 02664);
             return std::string();
         },
         nullptr,
         [&](const fs::path& d) {
             savedInPlace(d);
             EXPECT_EQ(02664u, modeOf(d / "itemindex.itm"));
         }},
        {"an access list", false,
         [&](const fs::path& d) {
             mine(d, 0644);
             return giveAccessList(d / "itemindex.itm") ? std::string()
                                                        : "no access lists on this file system";
         },
         nullptr,
         [&](const fs::path& d) {
             savedInPlace(d);
             // Size 0 asks only for the length of the attribute; more than 0 means that the list
             // is still there.
             EXPECT_LT(0, ::getxattr((d / "itemindex.itm").c_str(), "system.posix_acl_access",
                                     nullptr, 0));
         }},
        {"a link to a FIFO nobody reads", false,
         [&](const fs::path& d) {
             ::mkfifo((d / "fifo").c_str(), 0666);
             // A FIFO without a reader refuses a non-blocking open for writing with ENXIO, whose
             // text is expected below. A blocking open would wait and the test would hang.
             fs::create_symlink(d / "fifo", d / "itemindex.itm");
             return std::string();
         },
         "No such device or address",
         [&](const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d / "itemindex.itm"));
             EXPECT_TRUE(S_ISFIFO(statOf(d / "fifo").st_mode));
             EXPECT_EQ((std::set<std::string>{"fifo", "itemindex.itm"}), namesIn(d));
         }},
        {"a FIFO that is read", false,
         [&](const fs::path& d) {
             ::mkfifo((d / "itemindex.itm").c_str(), 0666);
             // Opened before the save and kept open, so that the writer finds a reader and the
             // bytes wait in the pipe. O_NONBLOCK lets this open return while there is no writer
             // yet.
             reader = ::open((d / "itemindex.itm").c_str(), O_RDONLY | O_NONBLOCK);
             return std::string();
         },
         nullptr,
         [&](const fs::path& d) {
             char got[64] = {};
             EXPECT_EQ(static_cast<ssize_t>(kNew.size()), ::read(reader, got, sizeof got));
             EXPECT_EQ(kNew, got);
             ::close(reader);
             EXPECT_TRUE(S_ISFIFO(statOf(d / "itemindex.itm").st_mode));
             EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, namesIn(d));
         }},
        {"a link to /dev/null", false,
         [&](const fs::path& d) {
             fs::create_symlink("/dev/null", d / "itemindex.itm");
             return std::string();
         },
         nullptr,
         [&](const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d / "itemindex.itm"));
             // Run by root, a replace through the link could put a plain file where the device
             // was, for the whole system.
             EXPECT_TRUE(S_ISCHR(statOf("/dev/null").st_mode));
             EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, namesIn(d));
         }},
        {"user.* extended attributes", false,
         [&](const fs::path& d) {
             mine(d, 0640);
             return ::setxattr((d / "itemindex.itm").c_str(), "user.origin", "backup", 6, 0) == 0
                        ? std::string()
                        : "no user attributes on this file system";
         },
         nullptr,
         [&](const fs::path& d) {
             EXPECT_EQ(kNew, readFile(d / "itemindex.itm"));
             char value[16] = {};
             EXPECT_EQ(6, ::getxattr((d / "itemindex.itm").c_str(), "user.origin", value, 16));
             EXPECT_STREQ("backup", value);
             EXPECT_EQ(0640u, modeOf(d / "itemindex.itm"));
             EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, namesIn(d));
         }},
        {"an inode flag (chattr +d)", false,
         [&](const fs::path& d) {
             mine(d, 0644);
             const int fd = ::open((d / "itemindex.itm").c_str(), O_RDONLY);
             int flags = 0;
             // Reads the flags, adds one and writes them back; && stops before the write if they
             // could not be read, so other flags are not lost.
             const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                              (flags |= FS_NODUMP_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
             ::close(fd);
             return set ? std::string() : "no inode flags on this file system";
         },
         nullptr,
         [&](const fs::path& d) {
             savedInPlace(d);
             const int fd = ::open((d / "itemindex.itm").c_str(), O_RDONLY);
             int flags = 0;
             EXPECT_EQ(0, ::ioctl(fd, FS_IOC_GETFLAGS, &flags));
             ::close(fd);
             EXPECT_NE(0, flags & FS_NODUMP_FL);
         }},
        {"a link to a file not there yet", false,
         [&](const fs::path& d) {
             // The link names a file that does not exist, so the save has to create named.itm and
             // not turn the link into a file.
             fs::create_symlink(d / "named.itm", d / "itemindex.itm");
             return std::string();
         },
         nullptr,
         [&](const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d / "itemindex.itm"));
             EXPECT_EQ(kNew, readFile(d / "named.itm"));
         }},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.what);
        char pattern[] = "/tmp/dialdeck-save-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        const fs::path d = pattern;
        std::string cannot = s.make(d);
        std::string error;
        auto save = [&] {
            return errorOf([&] { PosixTextFiles(d).writeWhole("itemindex.itm", kNew); });
        };
        if (cannot.empty() && s.asNobody) {
            // A switch of user here would reach the rest of the tests, so it happens in a child.
            const keymap::testing::ChildOutcome child = keymap::testing::inChild([&] {
                keymap::testing::becomeNobody();
                return save();
            });
            if (child.exitCode == keymap::testing::kCannotSwitchUser)
                cannot = "cannot become nobody";
            EXPECT_TRUE(child.exitCode == 0 || !cannot.empty()) << "the save as nobody did not run";
            error = child.report;
        } else if (cannot.empty()) {
            error = save();
        }
        if (!cannot.empty()) {
            // Printed instead of using GTEST_SKIP(), which would leave the test and with it the
            // situations still to come.
            std::cout << "[ SKIPPED  ] " << s.what << ": " << cannot << "\n";
        } else {
            EXPECT_EQ(s.error == nullptr ? "<no error>"
                                         : "Cannot create file \"" +
                                               (d / "itemindex.itm").string() + "\". " + s.error,
                      error);
            s.check(d);
        }
        // One situation takes the write bit from the folder, and without it remove_all could not
        // delete what is inside.
        fs::permissions(d, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(d);
    }
}

// The stamp tells another program's write from the file as it was read, also at the same size
// and with the old time set again.
TEST_F(PosixTextFilesTest, StampsTellEveryRewrite) {
    PosixTextFiles files(dir);
    EXPECT_FALSE(files.stampOf("itemindex.itm"));
    writeFile(dir / "itemindex.itm", "mine");
    const auto read = files.stampOf("itemindex.itm");
    ASSERT_TRUE(read);
    EXPECT_EQ(read, files.stampOf("itemindex.itm"));
    // File times move with the kernel's clock tick (a few milliseconds).
    ::usleep(20000);
    writeFile(dir / "itemindex.itm", "them");  // in place, same size
    EXPECT_NE(read, files.stampOf("itemindex.itm"));
    const auto rewritten = files.stampOf("itemindex.itm");
    writeFile(dir / "other", "them");
    struct stat st {};
    ::stat((dir / "itemindex.itm").c_str(), &st);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, (dir / "other").c_str(), times, 0);
    // The new file has the size and the modification time of the one it replaces, so a stamp made
    // of those two alone could not tell them apart.
    fs::rename(dir / "other", dir / "itemindex.itm");  // replaced, same size and time
    const auto replaced = files.stampOf("itemindex.itm");
    EXPECT_NE(rewritten, replaced);
    // In place, same size, and its time set back (a backup restored with cp -p, touch -r).
    ::stat((dir / "itemindex.itm").c_str(), &st);
    const timespec kept[2] = {st.st_atim, st.st_mtim};
    ::usleep(20000);
    // utimensat can set back the modification time but not the change time, which moves on with
    // the write. The 20 ms wait above lets that clock tick first.
    writeFile(dir / "itemindex.itm", "back");
    ::utimensat(AT_FDCWD, (dir / "itemindex.itm").c_str(), kept, 0);
    EXPECT_NE(replaced, files.stampOf("itemindex.itm"));
}

// A temporary file that a killed save left behind goes at the next save; one that a running save
// holds, and files that only look alike, stay.
TEST_F(PosixTextFilesTest, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
    writeFile(dir / "itemindex.itm", "mine");
    for (const char* name : {".itemindex.itm.0123456789ab.tmp", ".itemindex.itm.aaaaaaaaaaaa.tmp",
                             ".itemindex.itm.0123456789AB.tmp", ".itemindex.itm.0123.tmp",
                             ".Items.itm.0123456789ab.tmp"}) {
        writeFile(dir / name, "left");
    }
    // A flock belongs to this opening of the file, so it holds off the save even though both run
    // in one process. The name is otherwise one that would be removed: the lock alone keeps it.
    const int held = ::open((dir / ".itemindex.itm.aaaaaaaaaaaa.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));
    PosixTextFiles(dir).writeWhole("itemindex.itm", "new");
    ::close(held);
    EXPECT_EQ("new", readFile(dir / "itemindex.itm"));
    EXPECT_EQ((std::set<std::string>{"itemindex.itm", ".itemindex.itm.aaaaaaaaaaaa.tmp",
                                     ".itemindex.itm.0123456789AB.tmp", ".itemindex.itm.0123.tmp",
                                     ".Items.itm.0123456789ab.tmp"}),
              entries());
}

// With the size-limit signal ignored as the programs ignore it, a file size limit is an error
// like any other: the process lives on, the old file stays whole and no temporary file is left.
TEST_F(PosixTextFilesTest, AFileSizeLimitFailsTheSaveAndKillsNothing) {
    const fs::path target = dir / "itemindex.itm";
    const std::string old(100, 'o');
    writeFile(target, old);
    // The order matters: the link made in the second round stays, and from then on the file has
    // two names and is saved in place.
    for (const bool hardLink : {false, true}) {  // the atomic replace, then a save in place
        SCOPED_TRACE(hardLink ? "in place" : "replaced");
        if (hardLink) fs::create_hard_link(target, dir / "other name");
        const keymap::testing::ChildOutcome child = keymap::testing::inChild([&] {
            ignoreFileSizeSignal();
            // Only the soft limit is lowered, to 10 bytes, and only in the child. A plain write of
            // 50 bytes in place could put down 10 before it fails, so the save has to find out
            // earlier or bring the old 100 back.
            const rlimit small{10, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &small);
            return errorOf(
                [&] { PosixTextFiles(dir).writeWhole("itemindex.itm", std::string(50, 'n')); });
        });
        EXPECT_EQ(0, child.exitCode);
        EXPECT_EQ("Cannot create file \"" + target.string() + "\". File too large", child.report);
        EXPECT_EQ(old, readFile(target));
    }
    EXPECT_EQ((std::set<std::string>{"itemindex.itm", "other name"}), entries());
}

// Reading stops at the size limit with the memory message, and never waits for a writer.
TEST_F(PosixTextFilesTest, ReadsAreBoundedAndNeverWait) {
    // /dev/zero has no end and no size to ask for, so the limit has to be kept by counting what is
    // read.
    fs::create_symlink("/dev/zero", dir / "zero.itm");
    const int sparse = ::open((dir / "big.itm").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(0, ::ftruncate(sparse, static_cast<off_t>(keymap::kMaxFileBytes) + 1));
    ::close(sparse);
    ASSERT_EQ(0, ::mkfifo((dir / "fifo.itm").c_str(), 0644));
    PosixTextFiles files(dir);
    EXPECT_EQ("Text exceeds memo capacity (\"" + (dir / "zero.itm").string() + "\")",
              errorOf([&] { files.readWhole("zero.itm"); }));
    EXPECT_EQ("Text exceeds memo capacity (\"" + (dir / "big.itm").string() + "\")",
              errorOf([&] { files.readWhole("big.itm"); }));
    // A non-blocking open of a FIFO for reading returns at once, and a read without a writer gives
    // 0 bytes, the same as the end of a file.
    EXPECT_EQ("", files.readWhole("fifo.itm"));  // no writer: nothing to read
}

TEST_F(PosixTextFilesTest, ShippedFilesThroughAStartByDefaultAndClose) {
    fs::copy_file(fs::path(DIALDECK_DATA_DIR) / "Items.itm", dir / "Items.itm");
    fs::copy_file(fs::path(DIALDECK_DATA_DIR) / "default.itm", dir / "default.itm");
    fs::current_path(dir);
    PosixTextFiles disk;
    keymap::testing::FakeBoxes boxes;
    keymap::AssignmentFiles files(disk, boxes);

    files.LoadKeyNames();
    EXPECT_EQ(32u, boxes.items.size());
    // The first start has no saved assignment yet: loading it fails with a message, and the
    // defaults fill the boxes instead.
    EXPECT_EQ(
        "Cannot open file \"" + (dir / "itemindex.itm").string() + "\". No such file or directory",
        errorOf([&] { files.LoadAssignment(); }));
    files.RestoreDefaults();
    boxes.texts[3] = "F12";
    files.SaveAssignment();

    std::vector<std::string> lines = keymap::splitLines(readFile(dir / "default.itm"));
    lines[3] = "F12";
    EXPECT_EQ(keymap::testing::crlf(lines), readFile(dir / "itemindex.itm"));
}

}  // namespace
}  // namespace dialdeck::hostlinux
