// The save on a file system that fails under it: a full disk, a disk without free inodes, a
// file system mounted read-only. Each runs in a child process with a mount namespace of its own
// on a tiny tmpfs, so that nothing it mounts outlives it; where that cannot be had (not root,
// no namespaces) the test is skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "DiskFiles.h"
#include "Fakes.h"
#include "host/linux/PosixTextFiles.h"
#include "keymap/AssignmentFiles.h"

namespace dialdeck::faults {
namespace {

namespace fs = std::filesystem;
using keymap::testing::assignmentLines;
using keymap::testing::crlf;

constexpr int kNoNamespace = 3;

using keymap::testing::readFile;
using keymap::testing::writeFile;

// Fills the file system of `folder` up: data blocks, or inodes.
void fillData(const fs::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

void fillInodes(const fs::path& folder) {
    for (int i = 0;; ++i) {
        const int fd =
            ::open((folder / ("i" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) break;
        ::close(fd);
    }
}

struct Outcome {
    bool skipped = false;
    std::string report;  // what the child saw, one line each
};

// Runs `body` in a child process whose mounts are its own, with `folder` a fresh tmpfs of the
// options given.
Outcome inPrivateTmpfs(const fs::path& folder, const std::string& options,
                       const std::function<std::string()>& body) {
    const keymap::testing::ChildOutcome child = keymap::testing::inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            ::_exit(kNoNamespace);
        }
        return body();
    });
    return {child.exitCode == kNoNamespace, child.report};
}

// What the save may have left in a folder; the filler files are no concern.
std::string leftIn(const fs::path& folder) {
    std::string text;
    for (const std::string& name : keymap::testing::namesIn(folder)) {
        if (name == "filler" || (name[0] == 'i' && std::isdigit(name[1]))) continue;
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

struct DiskFault {
    const char* what;
    const char* mountOptions;
    std::function<void(const fs::path& folder)> inject;  // after the start
    const char* reason;
};

TEST(DiskFaultsTest, AFailingFileSystemLeavesTheOldFileWholeAndNamesTheFault) {
    char pattern[] = "/tmp/dialdeck-disk-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    const fs::path folder = pattern;
    const std::string saved = crlf(assignmentLines("mine", "v", {"tail"}));

    const DiskFault faults[] = {
        {"disk full", "size=64k", fillData, "No space left on device"},
        {"no free inodes", "size=1m,nr_inodes=8", fillInodes, "No space left on device"},
        {"mounted read-only", "size=64k",
         [](const fs::path& f) {
             ::mount(nullptr, f.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
         },
         "Read-only file system"},
    };
    for (const DiskFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const Outcome outcome = inPrivateTmpfs(folder, fault.mountOptions, [&] {
            writeFile(folder / "itemindex.itm", saved);
            hostlinux::PosixTextFiles disk(folder.string());
            keymap::testing::FakeBoxes boxes;
            keymap::AssignmentFiles files(disk, boxes);
            files.LoadAssignment();
            boxes.setAllTexts("new");
            fault.inject(folder);
            std::string report = keymap::testing::errorOf([&] { files.SaveAssignment(); });
            report += readFile(folder / "itemindex.itm") == saved ? "\nold file whole"
                                                                  : "\nold file changed";
            report += "\nleft: " + leftIn(folder);
            return report;
        });
        if (outcome.skipped) {
            fs::remove_all(folder);
            GTEST_SKIP() << "no mount namespace of our own here";
        }
        EXPECT_EQ(outcome.report, "Cannot create file \"" + (folder / "itemindex.itm").string() +
                                      "\". " + fault.reason +
                                      "\nold file whole\nleft: itemindex.itm");
    }
    fs::remove_all(folder);
}

// A file bind-mounted over "itemindex.itm" (as containers do) cannot be renamed over: the save
// writes it in place, and the file behind the mount gets the assignment.
TEST(DiskFaultsTest, ABindMountedFileIsSavedInPlace) {
    char pattern[] = "/tmp/dialdeck-bind-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    const fs::path folder = pattern;
    const std::string saved = crlf(assignmentLines("mine", "v"));
    const Outcome outcome = inPrivateTmpfs(folder, "size=1m", [&] {
        fs::create_directory(folder / "host");
        writeFile(folder / "host" / "itemindex.itm", saved);
        writeFile(folder / "itemindex.itm", "");
        if (::mount((folder / "host" / "itemindex.itm").c_str(), (folder / "itemindex.itm").c_str(),
                    nullptr, MS_BIND, nullptr) != 0) {
            ::_exit(kNoNamespace);
        }
        hostlinux::PosixTextFiles disk(folder.string());
        keymap::testing::FakeBoxes boxes;
        keymap::AssignmentFiles files(disk, boxes);
        files.LoadAssignment();
        boxes.texts[3] = "F5";
        std::string report = keymap::testing::errorOf([&] { files.SaveAssignment(); });
        std::vector<std::string> expected = assignmentLines("mine", "v");
        expected[3] = "F5";
        report += readFile(folder / "host" / "itemindex.itm") == crlf(expected)
                      ? "\nsaved behind the mount"
                      : "\nnot saved behind the mount";
        return report + "\nleft: " + leftIn(folder);
    });
    fs::remove_all(folder);
    if (outcome.skipped) GTEST_SKIP() << "no mount namespace of our own here";
    EXPECT_EQ(outcome.report, "<no error>\nsaved behind the mount\nleft: host itemindex.itm");
}

}  // namespace
}  // namespace dialdeck::faults
