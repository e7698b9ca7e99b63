#include "host/linux/PosixTextFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "DiskFiles.h"
#include "Fakes.h"
#include "keymap/AssignmentFiles.h"

namespace dialdeck::hostlinux {
namespace {

namespace fs = std::filesystem;
using keymap::testing::errorOf;
using keymap::testing::readFile;
using keymap::testing::writeFile;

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
        fs::current_path(startDir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    std::set<std::string> entries() const { return keymap::testing::namesIn(dir); }

    fs::path dir;
    fs::path startDir;
};

TEST_F(PosixTextFilesTest, ReadsBytesUnchanged) {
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
    EXPECT_EQ("Cannot create file \"" + target.string() + "\". Permission denied",
              errorOf([&] { files.writeWhole("itemindex.itm", ""); }));
    EXPECT_EQ("mine", readFile(target));
    EXPECT_EQ(0444u, modeOf(target));
    EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, entries());
}

// Root may write into any folder, so the check runs as nobody in a child process.
TEST_F(PosixTextFilesTest, UnwritableFolderIsLeftAlone) {
    const fs::path target = dir / "itemindex.itm";
    writeFile(target, "mine");
    ASSERT_EQ(0, ::chmod(target.c_str(), 0666));
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0555));
    const std::string expected =
        "Cannot create file \"" + target.string() + "\". Permission denied";
    auto attempt = [&] {
        return errorOf([&] { PosixTextFiles(dir).writeWhole("itemindex.itm", ""); });
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(expected, attempt());
    } else {
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(!dropped ? 2 : attempt() == expected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become nobody";
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
    EXPECT_EQ("mine", readFile(target));
    EXPECT_EQ(0666u, modeOf(target));
    EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, entries());
}

// A write that breaks off halfway (here: the file size limit) leaves the old file and no
// temporary file behind.
TEST_F(PosixTextFilesTest, FailedWriteLeavesTheOldFileWhole) {
    const fs::path target = dir / "itemindex.itm";
    const std::string old(100, 'o');
    writeFile(target, old);
    PosixTextFiles files(dir);

    struct rlimit saved {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    small.rlim_cur = 10;
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    const std::string error =
        errorOf([&] { files.writeWhole("itemindex.itm", std::string(50, 'n')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_EQ("Cannot create file \"" + target.string() + "\". File too large", error);
    EXPECT_EQ(old, readFile(target));
    EXPECT_EQ(std::set<std::string>{"itemindex.itm"}, entries());
}

TEST_F(PosixTextFilesTest, ShippedFilesThroughAStartByDefaultAndClose) {
    fs::copy_file(fs::path(DIALDECK_DATA_DIR) / "Items.itm", dir / "Items.itm");
    fs::copy_file(fs::path(DIALDECK_DATA_DIR) / "default.itm", dir / "default.itm");
    fs::current_path(dir);
    PosixTextFiles disk;
    keymap::testing::FakeBoxes boxes;
    keymap::AssignmentFiles files(disk, boxes);

    files.LoadKeyNames();
    EXPECT_EQ(32u, boxes.items[44].size());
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
