#include "host/linux/FolderLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DiskFiles.h"

namespace dialdeck::hostlinux {
namespace {

namespace fs = std::filesystem;
using keymap::testing::readFile;
using keymap::testing::writeFile;

std::string inUse(const fs::path& folder, long pid) {
    return keymap::folderInUseMessage(folder.string(), pid);
}

// The message of a lock that cannot be had, or "" when it was had (and let go again).
std::string tryLock(const fs::path& folder) {
    try {
        lockFolderAt(folder.string());
        return "";
    } catch (const keymap::FolderInUse& e) {
        return e.what();
    }
}

// Another process that holds the folder's lock until it goes, as `asNobody` or as this user.
class Holder {
  public:
    explicit Holder(const fs::path& folder, bool asNobody = false) {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            if (asNobody) keymap::testing::becomeNobody();
            char answer = 'n';
            try {
                const auto lock = lockFolderAt(folder.string());
                answer = 'y';
                [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
                n = ::read(stop[0], &answer, 1);  // until the test lets go
            } catch (...) {
                [[maybe_unused]] const ssize_t n = ::write(ready[1], &answer, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        char answer = 0;
        held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool held() const { return held_; }
    long pid() const { return pid_; }
    // Ends the holder; kill: without letting go itself, as a crash would.
    void release(bool kill = false) {
        if (pid_ <= 0) return;
        if (kill) ::kill(pid_, SIGKILL);
        ::close(stop_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int stop_ = -1;
    bool held_ = false;
};

class FolderLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/dialdeck-lock-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        dir = pattern;
        folder = dir / "phone";
        fs::create_directory(folder);
        writeFile(folder / "itemindex.itm", "mine\r\n");
    }
    void TearDown() override {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_symlink()) ::chmod(entry.path().c_str(), 0755);
        }
        ::chmod(folder.c_str(), 0755);
        fs::remove_all(dir);
    }

    fs::path dir;
    fs::path folder;
};

// One holder per folder, named in the message; the lock goes with its process however it ends,
// and nothing is ever written into the folder.
TEST_F(FolderLockTest, OneHolderNamedAndGoneWithItsProcess) {
    {
        Holder first(folder);
        ASSERT_TRUE(first.held());
        EXPECT_EQ(inUse(folder, first.pid()), tryLock(folder));
        first.release(/*kill=*/true);
    }
    EXPECT_EQ("", tryLock(folder));
    {
        // Two locks in one process: the second is refused too, and names this process.
        const auto held = lockFolderAt(folder.string());
        EXPECT_EQ(inUse(folder, ::getpid()), tryLock(folder));
    }
    EXPECT_EQ("", tryLock(folder));
    EXPECT_EQ(keymap::testing::namesIn(folder), std::set<std::string>{"itemindex.itm"});
    EXPECT_EQ("mine\r\n", readFile(folder / "itemindex.itm"));
}

// Whatever stands at the old lock file's name, the lock holds and harms nothing.
TEST_F(FolderLockTest, NothingInTheFolderBypassesOrIsHarmed) {
    const fs::path lockName = folder / ".itemindex.itm.lock";
    const fs::path other = dir / "other";
    writeFile(other, "someone else's file\n");
    const std::vector<std::pair<std::string, std::function<void()>>> situations = {
        {"link to a file", [&] { fs::create_symlink(other, lockName); }},
        {"link to /dev/null", [&] { fs::create_symlink("/dev/null", lockName); }},
        {"dangling link", [&] { fs::create_symlink(dir / "gone", lockName); }},
        {"folder", [&] { fs::create_directory(lockName); }},
        {"unreadable file",
         [&] {
             writeFile(lockName, "1\n");
             ::chmod(lockName.c_str(), 0);
         }},
        {"hard link", [&] { fs::create_hard_link(other, lockName); }},
    };
    struct stat devNull {};
    ASSERT_EQ(0, ::stat("/dev/null", &devNull));
    for (const auto& [name, make] : situations) {
        SCOPED_TRACE(name);
        make();
        {
            Holder first(folder);
            ASSERT_TRUE(first.held());
            EXPECT_EQ(inUse(folder, first.pid()), tryLock(folder));
        }
        EXPECT_EQ("someone else's file\n", readFile(other));
        EXPECT_EQ("mine\r\n", readFile(folder / "itemindex.itm"));
        struct stat now {};
        ASSERT_EQ(0, ::stat("/dev/null", &now));
        EXPECT_EQ(devNull.st_mode, now.st_mode);
        // chmod follows a link: /dev/null itself would lose its rights.
        if (!fs::is_symlink(lockName)) ::chmod(lockName.c_str(), 0600);
        fs::remove_all(lockName);
    }
}

// Another user first, in a folder only its owner may write, in a read-only folder, and in a
// folder the other user may search but not read: the second Dialdeck is refused all the same.
TEST_F(FolderLockTest, HoldsAcrossUsersAndPermissions) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
    ::chmod(dir.c_str(), 0755);
    for (const mode_t mode : {0755, 0555, 0711}) {
        SCOPED_TRACE(mode);
        ::chmod(folder.c_str(), mode);
        {
            Holder nobody(folder, /*asNobody=*/true);
            ASSERT_TRUE(nobody.held());
            EXPECT_EQ(inUse(folder, nobody.pid()), tryLock(folder));
        }
        {
            Holder root(folder);
            ASSERT_TRUE(root.held());
            Holder nobody(folder, /*asNobody=*/true);
            EXPECT_FALSE(nobody.held());
        }
    }
}

// Every refused start leaves the holder a connection it never takes: a run of them, through the
// flock and through the socket alone (a user who may search the folder but not read it), is
// refused each time and never waits.
TEST_F(FolderLockTest, ManyRefusedStartsNeverWait) {
    const bool root = ::geteuid() == 0;
    for (const bool socketOnly : {false, true}) {
        if (socketOnly && !root) continue;
        SCOPED_TRACE(socketOnly ? "socket alone" : "flock");
        ::chmod(dir.c_str(), 0755);
        ::chmod(folder.c_str(), socketOnly ? 0711 : 0755);
        Holder first(folder);
        ASSERT_TRUE(first.held());
        int results[2];
        ASSERT_EQ(0, ::pipe(results));
        const pid_t tries = ::fork();
        if (tries == 0) {
            ::close(results[0]);
            if (socketOnly) keymap::testing::becomeNobody();
            char refused = 0;
            for (int i = 0; i < 20; ++i) {
                const std::string message = tryLock(folder);
                if (message == inUse(folder, first.pid()) || message == inUse(folder, 0)) {
                    ++refused;
                }
            }
            [[maybe_unused]] const ssize_t n = ::write(results[1], &refused, 1);
            ::_exit(0);
        }
        ::close(results[1]);
        pollfd done{results[0], POLLIN, 0};
        const bool answered = ::poll(&done, 1, 10000) == 1;
        char refused = 0;
        if (answered) {
            EXPECT_EQ(1, ::read(results[0], &refused, 1));
        }
        EXPECT_TRUE(answered) << "a start waited";
        EXPECT_EQ(20, refused);
        ::kill(tries, SIGKILL);
        ::waitpid(tries, nullptr, 0);
        ::close(results[0]);
    }
}

// The lock is the folder's, not its name's: renamed under its holder, the folder stays held, and
// a new folder at the old name is another folder.
TEST_F(FolderLockTest, FollowsTheFolderThroughARename) {
    Holder first(folder);
    ASSERT_TRUE(first.held());
    const fs::path renamed = dir / "renamed";
    fs::rename(folder, renamed);
    EXPECT_EQ(inUse(renamed, first.pid()), tryLock(renamed));
    fs::create_directory(folder);
    EXPECT_EQ("", tryLock(folder));
    EXPECT_EQ("mine\r\n", readFile(renamed / "itemindex.itm"));
}

// A folder that is not there holds nothing and refuses nothing: the files will say why.
TEST_F(FolderLockTest, AFolderThatIsGoneHoldsNothing) {
    EXPECT_EQ("", tryLock(dir / "gone"));
    EXPECT_EQ("", tryLock(dir / "gone"));
}

}  // namespace
}  // namespace dialdeck::hostlinux
