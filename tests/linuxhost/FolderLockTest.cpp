#include "host/linux/FolderLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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

constexpr const char* kLockName = ".itemindex.itm.lock";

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

// Something a holder takes and keeps until it lets go; nothing when it could not be had.
using Take = std::function<std::shared_ptr<void>()>;

// The folder's lock, taken as Dialdeck takes it.
Take dialdeckLock(const fs::path& folder) {
    return [folder] { return std::shared_ptr<void>(lockFolderAt(folder.string())); };
}

// A plain flock on `path` (a folder or a file), as any program could take it.
Take plainFlock(const fs::path& path) {
    return [path]() -> std::shared_ptr<void> {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return nullptr;
        return std::shared_ptr<int>(new int(fd), [](int* held) {
            ::close(*held);
            delete held;
        });
    };
}

// Another process that takes something (a lock) and keeps it until it goes, as nobody or as
// this user.
class Holder {
  public:
    Holder(const Take& take, bool asNobody = false) {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            if (asNobody) keymap::testing::becomeNobody();
            char answer = 'n';
            std::shared_ptr<void> held;
            try {
                held = take();
                if (held) answer = 'y';
            } catch (...) {
            }
            [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
            n = ::read(stop[0], &answer, 1);  // until the test lets go
            held.reset();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        char answer = 0;
        held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    explicit Holder(const fs::path& folder, bool asNobody = false)
        : Holder(dialdeckLock(folder), asNobody) {}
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
        ::chmod(dir.c_str(), 0755);
        folder = dir / "phone";
        fs::create_directory(folder);
        writeFile(folder / "itemindex.itm", "mine\r\n");
        // This user's own lock files, where the folder takes none, go to a place of the test's.
        own = dir / "run";
        fs::create_directory(own);
        ::chmod(own.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        // chmod follows a link: only what is no link gets its rights back.
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_symlink()) ::chmod(entry.path().c_str(), 0755);
        }
        fs::remove_all(dir);
    }

    fs::path dir;
    fs::path folder;
    fs::path own;
};

// One holder per folder, named in the message; the lock goes with its process however it ends,
// and its file goes with a holder that lets go.
TEST_F(FolderLockTest, OneHolderNamedAndGoneWithItsProcess) {
    {
        Holder first(folder);
        ASSERT_TRUE(first.held());
        EXPECT_EQ(inUse(folder, first.pid()), tryLock(folder));
        struct stat st {};
        ASSERT_EQ(0, ::lstat((folder / kLockName).c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(std::to_string(first.pid()) + "\n", readFile(folder / kLockName));
        first.release(/*kill=*/true);
    }
    // A killed holder's file is taken over, and removed when its new holder lets go.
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

// The refusal names a process only when it is a Dialdeck that holds the lock and is running:
// another program's flock on the lock file, or a number left in it, gives no number.
TEST_F(FolderLockTest, NamesOnlyARunningHolder) {
    {
        Holder first(folder);
        ASSERT_TRUE(first.held());
        first.release(/*kill=*/true);  // its number stays in the file
    }
    Holder other(plainFlock(folder / kLockName));
    ASSERT_TRUE(other.held());
    EXPECT_EQ(inUse(folder, 0), tryLock(folder));
}

// Whatever stands at the lock file's name, nothing is followed, opened or harmed, and a second
// Dialdeck of this user is refused all the same.
TEST_F(FolderLockTest, NothingInTheFolderBypassesOrIsHarmed) {
    const fs::path lockName = folder / kLockName;
    const fs::path other = dir / "other";
    writeFile(other, "someone else's file\n");
    const std::vector<std::pair<std::string, std::function<void()>>> situations = {
        {"link to a file", [&] { fs::create_symlink(other, lockName); }},
        {"link to /dev/null", [&] { fs::create_symlink("/dev/null", lockName); }},
        {"dangling link", [&] { fs::create_symlink(dir / "gone", lockName); }},
        {"folder", [&] { fs::create_directory(lockName); }},
        {"FIFO", [&] { ::mkfifo(lockName.c_str(), 0666); }},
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
        if (!fs::is_symlink(lockName)) ::chmod(lockName.c_str(), 0600);
        fs::remove_all(lockName);
        EXPECT_FALSE(fs::exists(own / "dialdeck") && !fs::is_empty(own / "dialdeck"))
            << "a lock file of this user's own was left";
    }
}

// Only a user who may write the folder keeps Dialdeck out of it. A user who may not write it
// (a folder that others may read, read-only, or only searched) holds no more than a lock of
// its own, and neither a flock on the folder nor one on a lock file it left while it could
// write the folder keeps root out; a Dialdeck that may write the folder refuses it all the same.
// Where the folder is another user's, or everyone's, each refuses the other.
TEST_F(FolderLockTest, OnlyThoseWhoMayWriteTheFolderKeepItOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
    for (const mode_t mode : {0755, 0555, 0711}) {
        SCOPED_TRACE(mode);
        ::chmod(folder.c_str(), mode);
        {
            Holder nobody(folder, /*asNobody=*/true);
            ASSERT_TRUE(nobody.held());
            EXPECT_EQ("", tryLock(folder));
        }
        {
            Holder onTheFolder(plainFlock(folder), /*asNobody=*/true);
            ASSERT_EQ(mode != 0711, onTheFolder.held());
            EXPECT_EQ("", tryLock(folder));
        }
        {
            Holder root(folder);
            ASSERT_TRUE(root.held());
            EXPECT_EQ(inUse(folder, root.pid()), tryLock(folder));
            Holder nobody(folder, /*asNobody=*/true);
            EXPECT_FALSE(nobody.held());
        }
    }
    // A lock file nobody made while the folder was open to all, open to everyone still.
    ::chmod(folder.c_str(), 0755);
    writeFile(folder / kLockName, "");
    ASSERT_EQ(0, ::chown((folder / kLockName).c_str(), 65534, 65534));
    ::chmod((folder / kLockName).c_str(), 0666);
    {
        Holder onTheFile(plainFlock(folder / kLockName), /*asNobody=*/true);
        ASSERT_TRUE(onTheFile.held());
        EXPECT_EQ("", tryLock(folder));
    }
    fs::remove(folder / kLockName);

    for (const mode_t mode : {0755, 01777}) {
        SCOPED_TRACE(mode);
        ::chmod(folder.c_str(), mode);
        ASSERT_EQ(0, ::chown(folder.c_str(), mode == 01777 ? 0 : 65534, mode == 01777 ? 0 : 65534));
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

// A run of refused starts, by this user and by one who may not write the folder, is refused each
// time with the same message and never waits.
TEST_F(FolderLockTest, ManyRefusedStartsNeverWait) {
    const bool root = ::geteuid() == 0;
    for (const bool nobody : {false, true}) {
        if (nobody && !root) continue;
        SCOPED_TRACE(nobody ? "nobody" : "this user");
        ::chmod(folder.c_str(), nobody ? 0711 : 0755);
        Holder first(folder);
        ASSERT_TRUE(first.held());
        const std::string expected = inUse(folder, nobody ? 0 : first.pid());
        int results[2];
        ASSERT_EQ(0, ::pipe(results));
        const pid_t tries = ::fork();
        if (tries == 0) {
            ::close(results[0]);
            if (nobody) keymap::testing::becomeNobody();
            char refused = 0;
            for (int i = 0; i < 20; ++i) {
                if (tryLock(folder) == expected) ++refused;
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

// The lock is the folder's, not its name's: renamed under its holder, reached through a link or
// a bind mount, the folder stays held, and a new folder at the old name is another folder.
TEST_F(FolderLockTest, FollowsTheFolderThroughARenameALinkAndAMount) {
    Holder first(folder);
    ASSERT_TRUE(first.held());
    const fs::path renamed = dir / "renamed";
    fs::rename(folder, renamed);
    EXPECT_EQ(inUse(renamed, first.pid()), tryLock(renamed));
    fs::create_symlink(renamed, dir / "link");
    EXPECT_EQ(inUse(dir / "link", first.pid()), tryLock(dir / "link"));
    fs::create_directory(folder);
    EXPECT_EQ("", tryLock(folder));
    EXPECT_EQ("mine\r\n", readFile(renamed / "itemindex.itm"));

    const keymap::testing::ChildOutcome mounted = keymap::testing::inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(renamed.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return std::string("no mount");
        }
        return tryLock(folder);
    });
    if (mounted.report != "no mount") {
        EXPECT_EQ(inUse(folder, first.pid()), mounted.report);
    }
}

// A folder that is not there holds nothing and refuses nothing: the files will say why.
TEST_F(FolderLockTest, AFolderThatIsGoneHoldsNothing) {
    EXPECT_EQ("", tryLock(dir / "gone"));
    EXPECT_EQ("", tryLock(dir / "gone"));
}

}  // namespace
}  // namespace dialdeck::hostlinux
