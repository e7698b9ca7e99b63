// The assignment on real files through the window: the files as users have them (missing, short,
// in another encoding, behind links, shared), and the save at close with the file, its folder or
// the disk failing after the start: what the user is shown, and the bytes on disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "DiskFiles.h"
#include "MemoryTextFiles.h"
#include "app/ErrorBox.h"
#include "host/linux/PosixTextFiles.h"

namespace dialdeck::faults {
namespace {

namespace fs = std::filesystem;
using app::testing::assignmentFile;
using keymap::testing::readFile;
using keymap::testing::writeFile;

// The file size limit for this process, with SIGXFSZ ignored, while it lives.
class FileSizeLimit {
  public:
    // The signal is set in the initializer, before the limit is lowered in the body, since a write
    // past the limit under the default action of SIGXFSZ ends the process. With the signal
    // ignored, such a write fails with EFBIG, whose text is "File too large".
    explicit FileSizeLimit(rlim_t bytes) : signal_(::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Lowers the soft limit alone. The hard limit stays as it was, so the destructor can raise
        // the soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes back up while the signal is still ignored,
    // so there is no moment at which a low limit meets the default action.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, signal_);
    }
    // A copy would restore the limit and the signal a second time, perhaps in the middle of
    // another object's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    sighandler_t signal_;
};

// Gives each test a fresh folder with the item list and the defaults but no "itemindex.itm"; a
// test that needs one writes it. The table tests below make a further folder for each row and take
// only the bus from here.
class SaveFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/dialdeck-faults-XXXXXX";
        // mkdtemp writes the name it chose into the array, so the pattern must be a writable local
        // and is read only after the call.
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        dir = pattern;
        writeFile(dir / "Items.itm", "F1\r\nF2\r\nF5\r\n");
        writeFile(dir / "default.itm", assignmentFile("defaults", {}));
    }
    void TearDown() override {
        // A test may leave the folder without write access, and then its entries could not be
        // removed. The rights are added to what is there, before anything inside is touched.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        // Not through a link: the file it names is not the test's to change.
        if (fs::is_regular_file(fs::symlink_status(dir / "itemindex.itm"))) {
            fs::permissions(dir / "itemindex.itm", fs::perms::owner_all, fs::perm_options::add);
        }
        fs::remove_all(dir);
    }

    // Compared as a whole set, so that a temporary file left by a save shows up as one name too
    // many.
    std::set<std::string> entries() const { return keymap::testing::namesIn(dir); }

    fs::path dir;
    // Must stay above the bus, which is built with a reference to it: members are constructed in
    // this order and destroyed in the reverse one.
    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
};

// One way for the save at close to fail, and the way back. The same window is closed twice, first
// with the fault in place and then after its removal, so "remove" must leave a state in which a
// save can succeed.
struct FileFault {
    const char* what;
    std::function<void(const fs::path& file)> inject;  // after the start
    std::function<void(const fs::path& file)> remove;
    const char* reason;  // the system's text in the message
    // False where the fault itself takes the old file away, as the folder in its place does; there
    // are then no old bytes to compare.
    bool oldFileStays;
    // The close reads the file again first (it is no longer the one read at start), and that
    // read fails.
    bool failsAtRead;
};

TEST_F(SaveFaultsTest, AFailedSaveKeepsTheWindowTheOldFileAndNothingElse) {
    const FileFault faults[] = {
        {"read-only file", [](const fs::path& f) { ::chmod(f.c_str(), 0444); },
         [](const fs::path& f) { ::chmod(f.c_str(), 0644); }, "The file is read-only", true, false},
        {"a folder in the file's place",
         [](const fs::path& f) {
             // The file has to go first, as a folder cannot be created under a name in use. What
             // now stands there is not what the window read at start, so the close fails on
             // opening and not on creating.
             fs::remove(f);
             fs::create_directory(f);
         },
         [](const fs::path& f) { fs::remove(f); }, "Is a directory", false, true},
        {"file size limit below the new file", [](const fs::path&) {}, [](const fs::path&) {},
         "File too large", true, false},
    };
    const std::string saved = assignmentFile("mine", {{1, "F1"}, {44, "F2"}});
    for (const FileFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const fs::path file = dir / "itemindex.itm";
        writeFile(file, saved);
        hostlinux::PosixTextFiles files(dir.string());
        std::vector<QString> errors;
        app::TForm1 form(files, bus,
                         [&](const QString&, const QString& text) { errors.push_back(text); });
        form.show();
        ASSERT_TRUE(errors.empty());
        // Gives the close something to save. Box 3 is empty in the saved file, so the "F5" can
        // later be told from the old lines.
        form.comboBox(3)->setEditText("F5");

        fault.inject(file);
        bool closed = false;
        {
            // The limit holds for the whole process, so it lives only in this block, around the
            // close. The checks after it and the test's own output run without it.
            std::unique_ptr<FileSizeLimit> limit;
            if (std::string(fault.reason) == "File too large") {
                // Half of the old size is surely too little for the new file, which holds all the
                // old lines and one more text, so the write breaks off partway and not at its
                // first byte.
                limit = std::make_unique<FileSizeLimit>(saved.size() / 2);
            }
            closed = form.close();
        }
        EXPECT_FALSE(closed);
        EXPECT_TRUE(form.isVisible());
        // An ASSERT and not an EXPECT, because the next check reads errors[0], which must exist.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].toStdString(),
                  (fault.failsAtRead ? "Cannot open file \"" : "Cannot create file \"") +
                      file.string() + "\". " + fault.reason + ".");
        if (fault.oldFileStays) {
            EXPECT_EQ(readFile(file), saved);
        }
        // The same three names are right in each row: where a folder took the file's place, it
        // bears the name "itemindex.itm" too.
        EXPECT_EQ(entries(), (std::set<std::string>{"Items.itm", "default.itm", "itemindex.itm"}));

        fault.remove(file);
        EXPECT_TRUE(form.close());
        EXPECT_EQ(readFile(file), assignmentFile("mine", {{1, "F1"}, {3, "F5"}, {44, "F2"}}));
        EXPECT_EQ(errors.size(), 1u);
    }
}

// Replaces every "%D" by the folder.
std::string inFolder(std::string text, const fs::path& folder) {
    // Each search starts again at the front, which ends only because the folder's name holds no
    // "%D" itself. "%D/Items.itm" becomes, for example,
    // "/tmp/dialdeck-situation-ab12cd/Items.itm".
    for (std::size_t at; (at = text.find("%D")) != std::string::npos;)
        text.replace(at, 2, folder.string());
    return text;
}

// Uses lstat, so a link is described as the link and not as the file it names. If the call fails
// the fields stay zero, and a type test such as S_ISFIFO is then false.
struct stat statOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// One state of the files, run from start to close in a folder of its own. "make" runs with the
// test's full rights, the window runs without them if the row says so, and "check" has them again.
struct Situation {
    const char* what;
    // Makes the files; gives a reason when the situation cannot be had here.
    std::function<std::string(const fs::path& folder)> make;
    bool withoutFileRights;  // the whole run is held to the permission bits, as any user is
    std::vector<std::string> shownAtStart;  // the error boxes, "%D" standing for the folder
    std::map<int, QString> boxesAtStart;
    std::map<int, QString> typed;
    // The boxes when the close fails; the user then closes without saving.
    std::vector<std::string> shownAtClose;
    std::function<void(const fs::path& folder)> check;  // what is on disk after the close
};

TEST_F(SaveFaultsTest, FileSituationsFromStartToClose) {
    const std::string cyrillic1251 = "\xCA\xEB\xE0\xE2\xE8\xF8\xE0";  // "Клавиша"
    const std::string longLine(40000, 'x');
    const std::string odd = assignmentFile("\xFF", {{3, cyrillic1251}, {5, longLine}}) + "\r\n";
    const std::string mine = assignmentFile("mine", {{1, "F1"}, {44, "F2"}});
    const bool root = ::geteuid() == 0;
    // Filled in by "make" and read by "check" of the same row, through references. It has to be
    // declared outside the table, and each row that compares it must first have gone through
    // "write".
    ino_t inode = 0;
    // The mode is set after the bytes are written, since a mode such as 0200 or 0444 could
    // otherwise stand in the way, and by chmod, which the umask does not touch. The empty string
    // returned means that the situation was made.
    auto write = [&](const fs::path& f, const std::string& bytes, mode_t mode) {
        writeFile(f, bytes);
        ::chmod(f.c_str(), mode);
        inode = statOf(f).st_ino;
        return std::string();
    };
    auto bytesAre = [](const std::string& bytes) {
        // The inner lambda keeps a copy of the bytes, because the reference handed to bytesAre is
        // often to a temporary that is gone before the check runs.
        return [bytes](const fs::path& d) { EXPECT_EQ(readFile(d / "itemindex.itm"), bytes); };
    };
    const Situation situations[] = {
        {"missing, then typed into",
         [](const fs::path&) { return std::string(); },
         false,
         {"Cannot open file \"%D/itemindex.itm\". No such file or directory."},
         {},
         {{3, "F5"}},
         {},
         bytesAre(assignmentFile("", {{3, "F5"}}))},
        {"empty, then typed into",
         [&](const fs::path& d) { return write(d / "itemindex.itm", "", 0644); },
         false,
         {},
         {},
         {{2, "F2"}},
         {},
         bytesAre(assignmentFile("", {{2, "F2"}}))},
        {"lines 0 to 9, typed into within and past them",
         [&](const fs::path& d) {
             // Ten lines, the last without a line end: box 9 must still show "9", and box 10, past
             // the end, must be empty. Box 3 then replaces a line that exists, and box 20 needs
             // one that does not.
             return write(d / "itemindex.itm", "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9",
                          0644);
         },
         false,
         {},
         {{9, "9"}, {10, ""}},
         {{3, "F5"}, {20, "Up"}},
         {},
         bytesAre(assignmentFile("0", {{1, "1"},
                                       {2, "2"},
                                       {3, "F5"},
                                       {4, "4"},
                                       {5, "5"},
                                       {6, "6"},
                                       {7, "7"},
                                       {8, "8"},
                                       {9, "9"},
                                       {20, "Up"}}))},
        {"a Windows-1251 line and a line longer than a box holds",
         [&](const fs::path& d) { return write(d / "itemindex.itm", odd, 0644); },
         false,
         {},
         {{3, QStringLiteral("\u00CA\u00EB\u00E0\u00E2\u00E8\u00F8\u00E0")},
          {5, QString(40000, 'x')}},
         {},
         {},
         bytesAre(odd)},
        {"Items.itm a folder",
         [&](const fs::path& d) {
             fs::remove(d / "Items.itm");
             fs::create_directory(d / "Items.itm");
             return write(d / "itemindex.itm", mine, 0644);
         },
         false,
         {"Cannot open file \"%D/Items.itm\". Is a directory."},
         {{1, "F1"}, {44, "F2"}},
         {{2, "F2"}},
         {},
         bytesAre(assignmentFile("mine", {{1, "F1"}, {2, "F2"}, {44, "F2"}}))},
        {"unreadable, at start and at close",
         [&](const fs::path& d) { return write(d / "itemindex.itm", mine, 0200); },
         true,
         {"Cannot open file \"%D/itemindex.itm\". Permission denied."},
         {{1, ""}},
         {{3, "F5"}},
         {"Cannot open file \"%D/itemindex.itm\". Permission denied."},
         bytesAre(mine)},
        {"a link to a FIFO",
         [](const fs::path& d) {
             ::mkfifo((d / "fifo").c_str(), 0666);
             // Nobody reads from this FIFO. Opening it for writing without waiting fails with
             // ENXIO, "No such device or address"; a waiting open would hang the close, and the
             // test with it.
             fs::create_symlink(d / "fifo", d / "itemindex.itm");
             return std::string();
         },
         false,
         {},
         {},
         {{1, "F1"}},
         {"Cannot create file \"%D/itemindex.itm\". No such device or address."},
         [](const fs::path& d) {
             // A save by renaming could put a regular file in place of the link or of the FIFO;
             // both must still be what they were.
             EXPECT_TRUE(fs::is_symlink(d / "itemindex.itm"));
             EXPECT_TRUE(S_ISFIFO(statOf(d / "fifo").st_mode));
         }},
        {"a link to /dev/null",
         [](const fs::path& d) {
             fs::create_symlink("/dev/null", d / "itemindex.itm");
             return std::string();
         },
         false,
         {},
         {},
         {{1, "F1"}},
         {},
         [](const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d / "itemindex.itm"));
             EXPECT_TRUE(S_ISCHR(statOf("/dev/null").st_mode));
         }},
        {"a folder without write access",
         [&](const fs::path& d) {
             // The file itself is writable and only its folder is not, so no new file can be made
             // beside it. The folder loses its write bit last, or the file could not be created.
             write(d / "itemindex.itm", mine, 0666);
             ::chmod(d.c_str(), 0555);
             return std::string();
         },
         true,
         {},
         {},
         {{1, "F5"}},
         {},
         [&](const fs::path& d) {
             EXPECT_EQ(readFile(d / "itemindex.itm"),
                       assignmentFile("mine", {{1, "F5"}, {44, "F2"}}));
             // The same inode shows that the bytes were written into the existing file and that no
             // other file was renamed over it.
             EXPECT_EQ(statOf(d / "itemindex.itm").st_ino, inode);
         }},
        {"another owner's file",
         [&](const fs::path& d) {
             // Only root may give a file away. The reason returned makes the loop pass over this
             // row and go on with the next.
             if (!root) return std::string("needs root");
             write(d / "itemindex.itm", mine, 0664);
             EXPECT_EQ(0, ::chown((d / "itemindex.itm").c_str(), 4242, 4343));
             return std::string();
         },
         false,
         {},
         {},
         {{1, "F5"}},
         {},
         [&](const fs::path& d) {
             EXPECT_EQ(readFile(d / "itemindex.itm"),
                       assignmentFile("mine", {{1, "F5"}, {44, "F2"}}));
             EXPECT_EQ(statOf(d / "itemindex.itm").st_uid, 4242u);
             EXPECT_EQ(statOf(d / "itemindex.itm").st_gid, 4343u);
         }},
        {"two hard links",
         [&](const fs::path& d) {
             write(d / "itemindex.itm", mine, 0644);
             fs::create_hard_link(d / "itemindex.itm", d / "mine.itm");
             return std::string();
         },
         false,
         {},
         {},
         {{1, "F5"}},
         {},
         [&](const fs::path& d) {
             const std::string saved = assignmentFile("mine", {{1, "F5"}, {44, "F2"}});
             EXPECT_EQ(readFile(d / "itemindex.itm"), saved);
             EXPECT_EQ(readFile(d / "mine.itm"), saved);
         }},
        {"the temporary file of a killed save",
         [&](const fs::path& d) {
             // Has the form of a temporary name but belongs to no running save. The next save is
             // expected to clear it away as well as to write its own file.
             writeFile(d / ".itemindex.itm.00c0ffee0000.tmp", "half a sa");
             return write(d / "itemindex.itm", mine, 0644);
         },
         false,
         {},
         {},
         {{1, "F5"}},
         {},
         [&](const fs::path& d) {
             EXPECT_EQ(readFile(d / "itemindex.itm"),
                       assignmentFile("mine", {{1, "F5"}, {44, "F2"}}));
             EXPECT_FALSE(fs::exists(d / ".itemindex.itm.00c0ffee0000.tmp"));
         }},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.what);
        char pattern[] = "/tmp/dialdeck-situation-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        const fs::path d = pattern;
        writeFile(d / "Items.itm", "F1\r\nF2\r\nF5\r\n");
        std::string cannot = s.make(d);
        std::optional<keymap::testing::WithoutFileRights> held;
        // The rights are dropped after "make", which may need them for its set-up, and only if the
        // situation exists. Root passes over the permission bits, so without this an unreadable
        // file would be read.
        if (s.withoutFileRights && cannot.empty()) {
            held.emplace();
            if (!held->holds()) cannot = "cannot drop root's file rights";
        }
        if (!cannot.empty()) {
            // Printed instead of GTEST_SKIP, which would return from the test and leave out the
            // remaining rows.
            std::cout << "[ SKIPPED  ] " << s.what << ": " << cannot << "\n";
        } else {
            hostlinux::PosixTextFiles files(d.string());
            std::vector<std::string> shown;
            app::TForm1 form(files, bus, [&](const QString&, const QString& text) {
                shown.push_back(text.toStdString());
            });
            std::vector<std::string> expected;
            for (const std::string& text : s.shownAtStart) expected.push_back(inFolder(text, d));
            // Compared before the window is shown: the files are read while the form is
            // constructed, so all the boxes of the start are here by now.
            EXPECT_EQ(shown, expected);
            for (const auto& [box, text] : s.boxesAtStart)
                EXPECT_EQ(form.comboBox(box)->currentText(), text) << box;
            form.show();
            for (const auto& [box, text] : s.typed) form.comboBox(box)->setEditText(text);

            // Separates the messages of the start from those of the close. The unreadable file
            // gives the same text at both, and each is expected once.
            shown.clear();
            // Answers yes to closing without saving, so close() succeeds in each row, saved or
            // not. In the test above no question is set, and there a failed save keeps the window
            // open.
            form.setCloseWithoutSavingQuestion([&](const QString&, const QString& text) {
                shown.push_back(text.toStdString());
                return true;
            });
            EXPECT_TRUE(form.close());
            expected.clear();
            for (const std::string& text : s.shownAtClose) expected.push_back(inFolder(text, d));
            EXPECT_EQ(shown, expected);
            // The rights come back before the check, which has to read files that the window could
            // not, such as the one of mode 0200.
            held.reset();
            s.check(d);
        }
        fs::permissions(d, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(d);
    }
}

// The bytes of `text` in UTF-16 with its byte order mark.
std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Puts a zero byte before or after each character, which is right for ASCII alone: "F" is 00
    // 46 in big-endian order and 46 00 in little-endian.
    for (const char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

// The inode flags of a file (chattr); -1 where the file system has none.
int inodeFlags(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    int flags = -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
    if (fd >= 0) ::close(fd);
    return flags;
}

// Like a Situation, but with a step of free action between start and close, in which the window
// and the files can both change, in an order the row chooses.
struct Session {
    const char* what;
    std::function<std::string(const fs::path& folder)> make;  // a reason when it cannot be had
    // What the user does in the window, and what others do to the files meanwhile.
    std::function<void(app::TForm1& form, const fs::path& folder)> during;
    // Start and close together, in order: unlike in the test above, the list is not emptied
    // between them. A session that should pass silently has an empty list.
    std::vector<std::string> shown;  // every box the session showed, "%D" for the folder
    std::function<void(const fs::path& folder)> check;
};

// A session from start to close, with the files as other programs leave them meanwhile: what the
// user is shown, and the bytes on disk afterwards.
TEST_F(SaveFaultsTest, WhatASessionLeavesOnDisk) {
    // Ends in a line "tail" without a line end, so a save that adds a line end or drops what
    // follows the assignment changes the bytes and is noticed.
    const std::string mine = assignmentFile("mine", {{1, "F1"}, {44, "F2"}}) + "\r\ntail";
    const std::string theirs = "theirs\nF2\nF2\nF2\n";
    auto type = [](int box, const QString& text) {
        return [box, text](app::TForm1& form, const fs::path&) {
            form.comboBox(box)->setEditText(text);
        };
    };
    auto nothing = [](app::TForm1&, const fs::path&) {};
    auto bytesAre = [](const std::string& bytes) {
        return [bytes](const fs::path& d) { EXPECT_EQ(readFile(d / "itemindex.itm"), bytes); };
    };
    // Returns a "make" step. It holds "mine" by reference, which is sound because the string
    // outlives the table, and the mode by value, because the parameter does not.
    auto mineIs = [&](mode_t mode) {
        return [&mine, mode](const fs::path& d) {
            writeFile(d / "itemindex.itm", mine);
            ::chmod((d / "itemindex.itm").c_str(), mode);
            return std::string();
        };
    };
    ino_t inode = 0;
    const std::string lines = assignmentFile("zero", {{1, "F1"}});
    const std::string longLine(100000, 'L');
    const Session sessions[] = {
        {"another program rewrites the file, nothing typed",
         mineIs(0644),
         [&](app::TForm1&, const fs::path& d) { writeFile(d / "itemindex.itm", theirs); },
         {},
         bytesAre(theirs)},
        {"another program rewrites the file, box 3 typed",
         mineIs(0644),
         [&](app::TForm1& form, const fs::path& d) {
             form.comboBox(3)->setEditText("F5");
             writeFile(d / "itemindex.itm", theirs);
         },
         {},
         bytesAre("theirs\r\nF2\r\nF2\r\nF5\r\n")},
        {"missing, nothing typed",
         [](const fs::path&) { return std::string(); },
         nothing,
         {"Cannot open file \"%D/itemindex.itm\". No such file or directory."},
         [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "itemindex.itm")); }},
        {"a dangling link, nothing typed",
         [](const fs::path& d) {
             fs::create_symlink(d / "gone.itm", d / "itemindex.itm");
             return std::string();
         },
         nothing,
         {"Cannot open file \"%D/itemindex.itm\". No such file or directory."},
         [](const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d / "itemindex.itm"));
             // Writing through the dangling link would create its target, so the absence of
             // "gone.itm" shows that nothing was written.
             EXPECT_FALSE(fs::exists(d / "gone.itm"));
         }},
        {"read-only, nothing typed", mineIs(0444), nothing, {}, bytesAre(mine)},
        {"read-only, typed",
         mineIs(0444),
         type(2, "F5"),
         {"Cannot create file \"%D/itemindex.itm\". The file is read-only."},
         bytesAre(mine)},
        {"UTF-16 LE, nothing typed",
         [&](const fs::path& d) {
             writeFile(d / "itemindex.itm", utf16(lines, false));
             return std::string();
         },
         nothing,
         {},
         bytesAre(utf16(lines, false))},
        {"UTF-16 BE, box 2 typed",
         [&](const fs::path& d) {
             writeFile(d / "itemindex.itm", utf16(lines, true));
             return std::string();
         },
         [&](app::TForm1& form, const fs::path&) {
             // Shows that the text was decoded at start; the check on disk then shows that the
             // byte order and the mark are kept when one box changes.
             EXPECT_EQ(form.comboBox(1)->currentText(), "F1");
             form.comboBox(2)->setEditText("F5");
         },
         {},
         bytesAre(utf16(assignmentFile("zero", {{1, "F1"}, {2, "F5"}}), true))},
        {"user.* attributes",
         [&](const fs::path& d) {
             mineIs(0644)(d);
             return ::setxattr((d / "itemindex.itm").c_str(), "user.origin", "backup", 6, 0) == 0
                        ? std::string()
                        : "no user attributes here";
         },
         type(2, "F5"),
         {},
         [&](const fs::path& d) {
             // The attribute is six bytes without a terminating zero, so the zeroed array is what
             // makes it a string for the comparison.
             char value[16] = {};
             EXPECT_EQ(6, ::getxattr((d / "itemindex.itm").c_str(), "user.origin", value, 16));
             EXPECT_STREQ(value, "backup");
         }},
        {"an inode flag (chattr +d)",
         [&](const fs::path& d) {
             mineIs(0644)(d);
             inode = statOf(d / "itemindex.itm").st_ino;
             const int fd = ::open((d / "itemindex.itm").c_str(), O_RDONLY);
             int flags = 0;
             // The flags are read, one bit is added and all are written back, so those the file
             // already had are kept. If the read fails, && leaves out the write and the row is
             // skipped.
             const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                              (flags |= FS_NODUMP_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
             ::close(fd);
             return set ? std::string() : "no inode flags here";
         },
         type(2, "F5"),
         {},
         [&](const fs::path& d) {
             EXPECT_EQ(statOf(d / "itemindex.itm").st_ino, inode);
             EXPECT_NE(inodeFlags(d / "itemindex.itm") & FS_NODUMP_FL, 0);
             // An untouched file would pass the two checks above as well; this one proves that a
             // save took place.
             EXPECT_NE(readFile(d / "itemindex.itm"), mine);
         }},
        {"a private file",
         mineIs(0600),
         type(2, "F5"),
         {},
         [](const fs::path& d) { EXPECT_EQ(statOf(d / "itemindex.itm").st_mode & 0777, 0600u); }},
        {"a line longer than 32767 characters, one BackSpace at its end",
         [&](const fs::path& d) {
             writeFile(d / "itemindex.itm", assignmentFile("zero", {{5, longLine}}));
             return std::string();
         },
         [](app::TForm1& form, const fs::path&) {
             // A real key press and not setEditText, so that the edit line itself has to hold the
             // long text. QLineEdit cuts at 32767 characters by default, while here 100000 must
             // become exactly 99999.
             QLineEdit* edit = form.comboBox(5)->lineEdit();
             edit->setFocus();
             edit->end(false);
             QTest::keyClick(edit, Qt::Key_Backspace);
         },
         {},
         bytesAre(assignmentFile("zero", {{5, std::string(99999, 'L')}}))},
        {"a save past the read limit",
         [&](const fs::path& d) {
             // With the line end and "F1" the file is 10 - 2 - 2 = 6 bytes below the limit and can
             // be read. Twenty characters in place of "F1" would bring it to at least 12 bytes
             // above, so the save is refused and the size stays at 6 below.
             writeFile(d / "itemindex.itm",
                       std::string(keymap::kMaxFileBytes - 10, 'z') + "\r\nF1");
             return std::string();
         },
         type(1, QString(20, 'x')),
         {"Text exceeds memo capacity (\"%D/itemindex.itm\")"},
         [](const fs::path& d) {
             EXPECT_EQ(fs::file_size(d / "itemindex.itm"), keymap::kMaxFileBytes - 6);
         }},
        {"By default with an empty default.itm",
         mineIs(0644),
         [](app::TForm1& form, const fs::path& d) {
             // Written only after the window has opened, as this folder starts without a
             // "default.itm". Box 1 must still show "F1" after the click, and the close must then
             // leave the file as it was.
             writeFile(d / "default.itm", "");
             form.N4Click();
             EXPECT_EQ(form.comboBox(1)->currentText(), "F1");
         },
         {"\"%D/default.itm\" holds no assignment: nothing was changed."},
         bytesAre(mine)},
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.what);
        char pattern[] = "/tmp/dialdeck-session-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        const fs::path d = pattern;
        writeFile(d / "Items.itm", "F1\r\nF2\r\nF5\r\n");
        const std::string cannot = s.make(d);
        if (!cannot.empty()) {
            std::cout << "[ SKIPPED  ] " << s.what << ": " << cannot << "\n";
        } else {
            std::optional<keymap::testing::WithoutFileRights> held;
            // Chosen by the start of the row's name, so a row renamed or added with "read-only" in
            // front changes how it runs. Both such rows rely on mode 0444 being respected, which
            // it is not for root.
            if (std::string(s.what).starts_with("read-only")) held.emplace();
            hostlinux::PosixTextFiles files(d.string());
            std::vector<std::string> shown;
            app::TForm1 form(files, bus, [&](const QString&, const QString& text) {
                shown.push_back(text.toStdString());
            });
            form.setCloseWithoutSavingQuestion([&](const QString&, const QString& text) {
                shown.push_back(text.toStdString());
                return true;
            });
            form.show();
            s.during(form, d);
            EXPECT_TRUE(form.close());
            held.reset();
            std::vector<std::string> expected;
            for (const std::string& text : s.shown) expected.push_back(inFolder(text, d));
            EXPECT_EQ(shown, expected);
            s.check(d);
        }
        fs::permissions(d, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(d);
    }
}

// A second Dialdeck in a folder where one runs says so and ends before it touches a file.
TEST_F(SaveFaultsTest, ASecondWindowInTheFolderEndsWithAMessage) {
    const std::string mine = assignmentFile("mine", {{1, "F1"}});
    writeFile(dir / "itemindex.itm", mine);
    hostlinux::PosixTextFiles first(dir.string());
    // Kept in a variable until the end of the test, so that the folder is still taken when the
    // second attempt is made.
    const auto lock = app::lockWorkingFolder(first);
    ASSERT_NE(lock, nullptr);
    app::TForm1 form(first, bus, [](const QString&, const QString&) {});
    form.comboBox(1)->setEditText("F5");

    hostlinux::PosixTextFiles second(dir.string());
    std::vector<std::string> shown;
    // Both attempts come from this one process and still exclude each other, which is why the
    // message is expected to name the test's own process id.
    EXPECT_EQ(app::lockWorkingFolder(second,
                                     [&](const QString&, const QString& text) {
                                         shown.push_back(text.toStdString());
                                     }),
              nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{
                         "Dialdeck is already running in \"" + dir.string() + "\" (process " +
                         std::to_string(::getpid()) +
                         "). Only one window may keep the assignment of a folder: use that one."});
    // Box 1 already shows "F5" in the first window, but nothing is written before its close. The
    // old bytes therefore show that the refused start changed nothing either.
    EXPECT_EQ(readFile(dir / "itemindex.itm"), mine);

    // The refusal must not have disturbed the first window, which still saves what was typed
    // before it.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(readFile(dir / "itemindex.itm"), assignmentFile("mine", {{1, "F5"}}));
}

}  // namespace
}  // namespace dialdeck::faults
