// The save at close on real files, with the file, its folder or the disk failing after the start:
// the window stays open and shows what failed, the old file stays whole and nothing is left
// beside it, and the next close after the fault has gone saves.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include <QComboBox>

#include "DiskFiles.h"
#include "MemoryTextFiles.h"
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

}  // namespace
}  // namespace dialdeck::faults
