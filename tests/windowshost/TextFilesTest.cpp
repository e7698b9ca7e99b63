#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"
#include "host/windows/Win32TextFiles.h"
#include "keymap/AssignmentFiles.h"
#include "keymap/LineBuffer.h"
#include "tests/keymap/DiskFiles.h"
#include "tests/keymap/Fakes.h"

namespace dialdeck::hostwindows {
namespace {

namespace fs = std::filesystem;
using keymap::testing::errorOf;
using keymap::testing::readFile;
using keymap::testing::writeFile;

// What the system says for an error, as the messages carry it (no trailing full stop).
std::string systemText(DWORD error) {
    char* buffer = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text(buffer, length);
    ::LocalFree(buffer);
    while (!text.empty() && std::string(" \r\n.").find(text.back()) != std::string::npos) {
        text.pop_back();
    }
    return text;
}

std::string u8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class Win32TextFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        startDir = fs::current_path();
        dir = fs::temp_directory_path() /
              ("dialdeck-files-" + std::to_string(::GetCurrentProcessId()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::current_path(startDir);
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(dir);
    }

    std::set<std::string> entries() const { return keymap::testing::namesIn(dir); }
    std::string path(const std::string& name) const { return u8(dir / name); }

    fs::path dir;
    fs::path startDir;
};

TEST_F(Win32TextFilesTest, ReadsBytesUnchangedAndSaysWhatExists) {
    const std::string bytes("a\r\nb\n\rc\0d\xff", 11);
    writeFile(dir / "Items.itm", bytes);
    Win32TextFiles files(u8(dir));
    EXPECT_EQ(files.readWhole("Items.itm"), bytes);
    EXPECT_TRUE(files.exists("Items.itm"));
    EXPECT_FALSE(files.exists("default.itm"));
    EXPECT_FALSE(Win32TextFiles(u8(dir / "gone")).exists("default.itm"));
}

TEST_F(Win32TextFilesTest, OpenErrorsNameTheFullPathAndTheSystemsText) {
    Win32TextFiles files(u8(dir));
    EXPECT_EQ(
        errorOf([&] { files.readWhole("Items.itm"); }),
        "Cannot open file \"" + path("Items.itm") + "\". " + systemText(ERROR_FILE_NOT_FOUND));
    fs::create_directory(dir / "default.itm");
    EXPECT_EQ(
        errorOf([&] { files.readWhole("default.itm"); }),
        "Cannot open file \"" + path("default.itm") + "\". " + systemText(ERROR_ACCESS_DENIED));
}

TEST_F(Win32TextFilesTest, BareNamesFollowTheCurrentDirectory) {
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    writeFile(dir / "b" / "itemindex.itm", "in b");
    Win32TextFiles files;
    fs::current_path(dir / "a");
    files.writeWhole("itemindex.itm", "in a");
    EXPECT_EQ(errorOf([&] { files.readWhole("default.itm"); }),
              "Cannot open file \"" + u8(dir / "a" / "default.itm") + "\". " +
                  systemText(ERROR_FILE_NOT_FOUND));
    fs::current_path(dir / "b");
    EXPECT_EQ(files.readWhole("itemindex.itm"), "in b");
    EXPECT_EQ(readFile(dir / "a" / "itemindex.itm"), "in a");
}

TEST_F(Win32TextFilesTest, FolderNamesOutsideASCIIWorkAndAppearInMessagesAsUTF8) {
    const fs::path folder = dir / fs::path(u8"Клавиши");
    fs::create_directory(folder);
    Win32TextFiles files(u8(folder));
    files.writeWhole("itemindex.itm", "F1\r\n");
    EXPECT_EQ(readFile(folder / "itemindex.itm"), "F1\r\n");
    EXPECT_EQ(files.readWhole("itemindex.itm"), "F1\r\n");
    EXPECT_EQ(errorOf([&] { files.readWhole("Items.itm"); }),
              "Cannot open file \"" + u8(folder / "Items.itm") + "\". " +
                  systemText(ERROR_FILE_NOT_FOUND));
}

TEST_F(Win32TextFilesTest, WriteReplacesTheFileAndKeepsItsAttributes) {
    const fs::path target = dir / "itemindex.itm";
    writeFile(target, "old text that is longer than the new one");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    Win32TextFiles files(u8(dir));
    files.writeWhole("itemindex.itm", "new\r\ntext");
    EXPECT_EQ(readFile(target), "new\r\ntext");
    EXPECT_TRUE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(entries(), std::set<std::string>{"itemindex.itm"});

    // A new file is a plain file, not hidden like the temporary file it was.
    files.writeWhole("fresh.itm", "");
    EXPECT_EQ(readFile(dir / "fresh.itm"), "");
    EXPECT_FALSE(::GetFileAttributesW((dir / "fresh.itm").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(entries(), (std::set<std::string>{"fresh.itm", "itemindex.itm"}));
}

// Files that must not be written: each is left as it was, with no temporary file beside it.
TEST_F(Win32TextFilesTest, AFileThatCannotBeWrittenIsLeftWhole) {
    const fs::path target = dir / "itemindex.itm";
    Win32TextFiles files(u8(dir));
    const auto saveFails = [&](DWORD error) {
        EXPECT_EQ(errorOf([&] { files.writeWhole("itemindex.itm", "new"); }),
                  "Cannot create file \"" + path("itemindex.itm") + "\". " + systemText(error));
        EXPECT_EQ(entries(), std::set<std::string>{"itemindex.itm"});
    };

    writeFile(target, "mine");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    saveFails(ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(target), "mine");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));

    {
        // Held open by another program that lets nobody write.
        const UniqueHandle holder(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.valid());
        saveFails(ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(readFile(target), "mine");

    fs::remove(target);
    fs::create_directory(target);
    saveFails(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_directory(target));

    // The folder itself is gone.
    Win32TextFiles gone(u8(dir / "gone"));
    EXPECT_EQ(errorOf([&] { gone.writeWhole("itemindex.itm", "new"); }),
              "Cannot create file \"" + u8(dir / "gone" / "itemindex.itm") + "\". " +
                  systemText(ERROR_PATH_NOT_FOUND));
}

TEST_F(Win32TextFilesTest, ShippedFilesThroughAStartByDefaultAndClose) {
    fs::copy_file(fs::path(DIALDECK_DATA_DIR) / "Items.itm", dir / "Items.itm");
    fs::copy_file(fs::path(DIALDECK_DATA_DIR) / "default.itm", dir / "default.itm");
    fs::current_path(dir);
    Win32TextFiles disk;
    keymap::testing::FakeBoxes boxes;
    keymap::AssignmentFiles files(disk, boxes);

    files.LoadKeyNames();
    EXPECT_EQ(boxes.items[44].size(), 32u);
    EXPECT_EQ(
        errorOf([&] { files.LoadAssignment(); }),
        "Cannot open file \"" + path("itemindex.itm") + "\". " + systemText(ERROR_FILE_NOT_FOUND));
    files.RestoreDefaults();
    boxes.texts[3] = "F12";
    files.SaveAssignment();

    std::vector<std::string> lines = keymap::splitLines(readFile(dir / "default.itm"));
    lines[3] = "F12";
    EXPECT_EQ(readFile(dir / "itemindex.itm"), keymap::testing::crlf(lines));
}

}  // namespace
}  // namespace dialdeck::hostwindows
