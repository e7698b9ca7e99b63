// The assignment on real files through the window: the files as users have them (missing, short,
// in another encoding, behind links, shared), and the save at close with the file, its folder or
// the disk failing after the start: what the user is shown, and the bytes on disk.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include <QComboBox>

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
    explicit FileSizeLimit(rlim_t bytes) : signal_(::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    sighandler_t signal_;
};

class SaveFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/dialdeck-faults-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        dir = pattern;
        writeFile(dir / "Items.itm", "F1\r\nF2\r\nF5\r\n");
        writeFile(dir / "default.itm", assignmentFile("defaults", {}));
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(dir / "itemindex.itm")) {
            fs::permissions(dir / "itemindex.itm", fs::perms::owner_all, fs::perm_options::add);
        }
        fs::remove_all(dir);
    }

    std::set<std::string> entries() const { return keymap::testing::namesIn(dir); }

    fs::path dir;
    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
};

struct FileFault {
    const char* what;
    std::function<void(const fs::path& file)> inject;  // after the start
    std::function<void(const fs::path& file)> remove;
    const char* reason;  // the system's text in the message
    bool oldFileStays;
};

TEST_F(SaveFaultsTest, AFailedSaveKeepsTheWindowTheOldFileAndNothingElse) {
    const FileFault faults[] = {
        {"read-only file", [](const fs::path& f) { ::chmod(f.c_str(), 0444); },
         [](const fs::path& f) { ::chmod(f.c_str(), 0644); }, "Permission denied", true},
        {"a folder in the file's place",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         [](const fs::path& f) { fs::remove(f); }, "Is a directory", false},
        {"file size limit below the new file", [](const fs::path&) {}, [](const fs::path&) {},
         "File too large", true},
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
        form.comboBox(3)->setEditText("F5");

        fault.inject(file);
        bool closed = false;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (std::string(fault.reason) == "File too large") {
                limit = std::make_unique<FileSizeLimit>(saved.size() / 2);
            }
            closed = form.close();
        }
        EXPECT_FALSE(closed);
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].toStdString(),
                  "Cannot create file \"" + file.string() + "\". " + fault.reason + ".");
        if (fault.oldFileStays) {
            EXPECT_EQ(readFile(file), saved);
        }
        EXPECT_EQ(entries(), (std::set<std::string>{"Items.itm", "default.itm", "itemindex.itm"}));

        fault.remove(file);
        EXPECT_TRUE(form.close());
        EXPECT_EQ(readFile(file), assignmentFile("mine", {{1, "F1"}, {3, "F5"}, {44, "F2"}}));
        EXPECT_EQ(errors.size(), 1u);
    }
}

// Replaces every "%D" by the folder.
std::string inFolder(std::string text, const fs::path& folder) {
    for (std::size_t at; (at = text.find("%D")) != std::string::npos;)
        text.replace(at, 2, folder.string());
    return text;
}

struct stat statOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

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
    ino_t inode = 0;
    auto write = [&](const fs::path& f, const std::string& bytes, mode_t mode) {
        writeFile(f, bytes);
        ::chmod(f.c_str(), mode);
        inode = statOf(f).st_ino;
        return std::string();
    };
    auto bytesAre = [](const std::string& bytes) {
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
          {5, QString(32767, 'x')}},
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
             fs::create_symlink(d / "fifo", d / "itemindex.itm");
             return std::string();
         },
         false,
         {},
         {},
         {{1, "F1"}},
         {"Cannot create file \"%D/itemindex.itm\". No such device or address."},
         [](const fs::path& d) {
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
             EXPECT_EQ(statOf(d / "itemindex.itm").st_ino, inode);
         }},
        {"another owner's file",
         [&](const fs::path& d) {
             if (!root) return std::string("needs root");
             write(d / "itemindex.itm", mine, 0664);
             ::chown((d / "itemindex.itm").c_str(), 4242, 4343);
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
             writeFile(d / ".itemindex.itm.00c0ffee0000.tmp", "half a sa");
             return write(d / "itemindex.itm", mine, 0644);
         },
         false,
         {},
         {},
         {},
         {},
         [&](const fs::path& d) {
             EXPECT_EQ(readFile(d / "itemindex.itm"), mine);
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
        if (s.withoutFileRights && cannot.empty()) {
            held.emplace();
            if (!held->holds()) cannot = "cannot drop root's file rights";
        }
        if (!cannot.empty()) {
            std::cout << "[ SKIPPED  ] " << s.what << ": " << cannot << "\n";
        } else {
            hostlinux::PosixTextFiles files(d.string());
            std::vector<std::string> shown;
            app::TForm1 form(files, bus, [&](const QString&, const QString& text) {
                shown.push_back(text.toStdString());
            });
            std::vector<std::string> expected;
            for (const std::string& text : s.shownAtStart) expected.push_back(inFolder(text, d));
            EXPECT_EQ(shown, expected);
            for (const auto& [box, text] : s.boxesAtStart)
                EXPECT_EQ(form.comboBox(box)->currentText(), text) << box;
            form.show();
            for (const auto& [box, text] : s.typed) form.comboBox(box)->setEditText(text);

            shown.clear();
            form.setCloseWithoutSavingQuestion([&](const QString&, const QString& text) {
                shown.push_back(text.toStdString());
                return true;
            });
            EXPECT_TRUE(form.close());
            expected.clear();
            for (const std::string& text : s.shownAtClose) expected.push_back(inFolder(text, d));
            EXPECT_EQ(shown, expected);
            held.reset();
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
    const auto lock = app::lockWorkingFolder(first);
    ASSERT_NE(lock, nullptr);
    app::TForm1 form(first, bus, [](const QString&, const QString&) {});
    form.comboBox(1)->setEditText("F5");

    hostlinux::PosixTextFiles second(dir.string());
    std::vector<std::string> shown;
    EXPECT_EQ(app::lockWorkingFolder(second,
                                     [&](const QString&, const QString& text) {
                                         shown.push_back(text.toStdString());
                                     }),
              nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{
                         "Dialdeck is already running in \"" + dir.string() + "\" (process " +
                         std::to_string(::getpid()) +
                         "). Only one window may keep the assignment of a folder: use that one."});
    EXPECT_EQ(readFile(dir / "itemindex.itm"), mine);

    EXPECT_TRUE(form.close());
    EXPECT_EQ(readFile(dir / "itemindex.itm"), assignmentFile("mine", {{1, "F5"}}));
}

}  // namespace
}  // namespace dialdeck::faults
