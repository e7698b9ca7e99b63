#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"
#include "host/windows/Win32TextFiles.h"
#include "keymap/AssignmentFiles.h"
#include "keymap/LineBuffer.h"
#include "tests/keymap/Fakes.h"
#include "tests/keymap/FileBytes.h"
#include "tests/windowshost/LockHolder.h"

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

// A file open for writing in another program is not read half written; other readers are no
// hindrance.
TEST_F(Win32TextFilesTest, AFileAnotherProgramWritesIsNotRead) {
    const fs::path target = dir / "itemindex.itm";
    writeFile(target, "F1\r\n");
    Win32TextFiles files(u8(dir));
    {
        const UniqueHandle writer(::CreateFileW(
            target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(writer.valid());
        EXPECT_EQ(errorOf([&] { files.readWhole("itemindex.itm"); }),
                  "Cannot open file \"" + path("itemindex.itm") + "\". " +
                      systemText(ERROR_SHARING_VIOLATION));
    }
    const UniqueHandle reader(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(files.readWhole("itemindex.itm"), "F1\r\n");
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
    EXPECT_EQ(errorOf([&] { files.writeWhole("itemindex.itm", "new"); }),
              "Cannot create file \"" + path("itemindex.itm") + "\". The file is read-only");
    EXPECT_EQ(entries(), std::set<std::string>{"itemindex.itm"});
    EXPECT_EQ(readFile(target), "mine");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));

    // Open in another program, however it shares the file: nobody else has it open while it is
    // written.
    struct Holder {
        DWORD access;
        DWORD sharing;
    };
    for (const Holder holder : {
             Holder{GENERIC_READ, FILE_SHARE_READ},
             Holder{GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
             Holder{GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << holder.access << " " << holder.sharing);
        const UniqueHandle other(::CreateFileW(target.c_str(), holder.access, holder.sharing,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(other.valid());
        saveFails(ERROR_SHARING_VIOLATION);
        EXPECT_EQ(readFile(target), "mine");
    }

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
    EXPECT_EQ(boxes.items, keymap::listItems(readFile(dir / "Items.itm")));
    EXPECT_FALSE(boxes.items.empty());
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

// The bytes come back as they went, whatever they are, on a new file and over an old one.
TEST_F(Win32TextFilesTest, WritesEveryByteAsItIs) {
    const std::vector<std::string> contents = {
        "",
        std::string("\xff\xfe\0\x80 not UTF-8 \xe9t\xe9\r\n\n\r", 21),
        "F1\r\nF2\r\n" + std::string(200000, 'x'),
    };
    Win32TextFiles files(u8(dir));
    for (const std::string& bytes : contents) {
        SCOPED_TRACE(bytes.size());
        fs::remove(dir / "itemindex.itm");
        files.writeWhole("itemindex.itm", bytes);
        EXPECT_EQ(readFile(dir / "itemindex.itm"), bytes);
        files.writeWhole("itemindex.itm", "longer than the empty file before");
        files.writeWhole("itemindex.itm", bytes);
        EXPECT_EQ(files.readWhole("itemindex.itm"), bytes);
        EXPECT_EQ(entries(), std::set<std::string>{"itemindex.itm"});
    }
}

// A file past the limit is refused before it is read; one at the limit is read whole.
TEST_F(Win32TextFilesTest, AFileBeyondTheLimitIsRefused) {
    const auto makeFile = [&](const std::string& name, std::size_t size) {
        const UniqueHandle file(
            ::CreateFileW((dir / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(size);
        ASSERT_TRUE(file.valid() && ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) &&
                    ::SetEndOfFile(file.get()));
    };
    makeFile("big.itm", keymap::kMaxFileBytes + 1);
    makeFile("limit.itm", keymap::kMaxFileBytes);
    Win32TextFiles files(u8(dir));
    EXPECT_EQ(errorOf([&] { files.readWhole("big.itm"); }),
              keymap::textExceedsCapacityMessage(path("big.itm")));
    EXPECT_EQ(files.readWhole("limit.itm").size(), keymap::kMaxFileBytes);
}

// Where a new file could not be what the old one was, the old one takes the new content.
TEST_F(Win32TextFilesTest, WritesInPlaceWhereAReplaceWouldNotKeepTheFile) {
    const fs::path target = dir / "itemindex.itm";
    Win32TextFiles files(u8(dir));

    writeFile(target, "old text, longer than the new");
    // Held by a program that looks only at its attributes and lets nobody delete it: no
    // replace, yet a save.
    {
        const UniqueHandle holder(::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.valid());
        files.writeWhole("itemindex.itm", "newer");
    }
    EXPECT_EQ(readFile(target), "newer");
    EXPECT_EQ(entries(), std::set<std::string>{"itemindex.itm"});

    // A device in any folder is written, never replaced, and nothing is made for it.
    files.writeWhole("NUL", "to nowhere");
    EXPECT_EQ(files.readWhole("NUL"), "");
    EXPECT_EQ(entries(), std::set<std::string>{"itemindex.itm"});

    // A second name for the same file: both names keep seeing one file.
    if (!::CreateHardLinkW((dir / "other.itm").c_str(), target.c_str(), nullptr)) {
        GTEST_SKIP() << "no hard links here: error " << ::GetLastError();
    }
    files.writeWhole("itemindex.itm", "new");
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(readFile(dir / "other.itm"), "new");
    {
        const UniqueHandle file(
            ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        ASSERT_TRUE(::GetFileInformationByHandle(file.get(), &info));
        EXPECT_EQ(info.nNumberOfLinks, 2u);
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"itemindex.itm", "other.itm"}));
}

// The stamp tells another program's write from the file as it was read, also at the same size,
// and is taken without disturbing a program that holds the file for itself.
TEST_F(Win32TextFilesTest, StampsTellEveryRewrite) {
    const fs::path target = dir / "itemindex.itm";
    Win32TextFiles files(u8(dir));
    EXPECT_FALSE(files.stampOf("itemindex.itm"));
    writeFile(target, "mine");
    const auto read = files.stampOf("itemindex.itm");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size, 4u);
    EXPECT_EQ(read, files.stampOf("itemindex.itm"));
    {
        const UniqueHandle other(::CreateFileW(target.c_str(),
                                               GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(other.valid());
        EXPECT_EQ(read, files.stampOf("itemindex.itm"));
    }
    // File times move with the system's clock tick (up to about 16 ms).
    ::Sleep(40);
    writeFile(target, "them");  // in place, same size
    const auto rewritten = files.stampOf("itemindex.itm");
    EXPECT_NE(read, rewritten);
    // Replaced by another file of the same size and time.
    writeFile(dir / "other", "them");
    {
        FILETIME written{};
        const UniqueHandle from(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
        const UniqueHandle to(::CreateFileW((dir / "other").c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(::GetFileTime(from.get(), nullptr, nullptr, &written));
        ASSERT_TRUE(::SetFileTime(to.get(), nullptr, nullptr, &written));
    }
    ASSERT_TRUE(::MoveFileExW((dir / "other").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
    const auto replaced = files.stampOf("itemindex.itm");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->size, rewritten->size);
    EXPECT_EQ(replaced->modifiedNs, rewritten->modifiedNs);
    EXPECT_NE(replaced, rewritten);
    // In place, same size, and its write time set back (a backup restored with its times).
    ::Sleep(40);
    {
        FILETIME written{};
        const UniqueHandle file(::CreateFileW(target.c_str(),
                                              GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                              0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file.valid());
        ASSERT_TRUE(::GetFileTime(file.get(), nullptr, nullptr, &written));
        DWORD moved = 0;
        ASSERT_TRUE(::WriteFile(file.get(), "back", 4, &moved, nullptr));
        ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &written));
    }
    const auto restored = files.stampOf("itemindex.itm");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->modifiedNs, replaced->modifiedNs);
    EXPECT_NE(restored, replaced);
    // Dialdeck's own save is a new state too.
    files.writeWhole("itemindex.itm", "them");
    EXPECT_NE(restored, files.stampOf("itemindex.itm"));
    // Neither a folder nor a device has a stamp.
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(files.stampOf("folder"));
    EXPECT_FALSE(files.stampOf("NUL"));
}

// The close through the real files: another program's lines stay, a close with nothing changed
// leaves the file as it is, and a read-only file says so.
TEST_F(Win32TextFilesTest, TheCloseKeepsWhatItDidNotChange) {
    using keymap::testing::assignmentLines;
    using keymap::testing::crlf;
    const fs::path target = dir / "itemindex.itm";
    const auto lastWrite = [&] {
        const UniqueHandle file(
            ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        FILETIME written{};
        EXPECT_TRUE(::GetFileTime(file.get(), nullptr, nullptr, &written));
        return (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
    };
    Win32TextFiles disk(u8(dir));
    for (const bool sameSize : {true, false}) {
        SCOPED_TRACE(sameSize ? "rewritten in place, same size" : "replaced, other size");
        keymap::testing::FakeBoxes boxes;
        keymap::AssignmentFiles files(disk, boxes);
        writeFile(target, crlf(assignmentLines("mine", "m", {"my tail"})));
        files.LoadAssignment();
        ::Sleep(40);
        // Another program's version, with other lines everywhere.
        std::vector<std::string> theirs =
            assignmentLines("ours", sameSize ? "t" : "their", {sameSize ? "to tail" : "tail"});
        if (sameSize) {
            const std::string bytes = crlf(theirs);
            ASSERT_EQ(bytes.size(), readFile(target).size());
            const UniqueHandle other(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
            DWORD written = 0;
            ASSERT_TRUE(::WriteFile(other.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                    &written, nullptr));
        } else {
            writeFile(dir / "theirs", crlf(theirs));
            ASSERT_TRUE(
                ::MoveFileExW((dir / "theirs").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
        }
        boxes.texts[3] = "F3";
        files.SaveAssignment();
        theirs[3] = "F3";
        EXPECT_EQ(readFile(target), crlf(theirs));
    }

    // Nothing changed: neither the bytes nor the time move, a read-only file included.
    keymap::testing::FakeBoxes boxes;
    keymap::AssignmentFiles files(disk, boxes);
    const std::string mine = crlf(assignmentLines("mine", "m"));
    writeFile(target, mine);
    files.LoadAssignment();
    const std::uint64_t before = lastWrite();
    ::Sleep(40);
    files.SaveAssignment();
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    files.SaveAssignment();
    EXPECT_EQ(readFile(target), mine);
    EXPECT_EQ(lastWrite(), before);
    // A change to a read-only file: the box says why, and the file stays.
    boxes.texts[1] = "F1";
    EXPECT_EQ(errorOf([&] { files.SaveAssignment(); }),
              "Cannot create file \"" + path("itemindex.itm") + "\". The file is read-only");
    EXPECT_EQ(readFile(target), mine);
    EXPECT_EQ(entries(), std::set<std::string>{"itemindex.itm"});
}

// A save keeps the file's alternate data streams (a download's Zone.Identifier, a user's own):
// ReplaceFileW gives the new file the old one's streams.
TEST_F(Win32TextFilesTest, ASaveKeepsTheFilesStreams) {
    const fs::path target = dir / "itemindex.itm";
    writeFile(target, "mine");
    const std::wstring stream = target.wstring() + L":Zone.Identifier";
    {
        const UniqueHandle file(
            ::CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        if (!file.valid()) GTEST_SKIP() << "no streams here: error " << ::GetLastError();
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.get(), "[ZoneTransfer]", 14, &written, nullptr));
    }
    // (Wine makes a file of that name beside it.)
    if (entries() != std::set<std::string>{"itemindex.itm"}) GTEST_SKIP() << "no streams here";
    Win32TextFiles(u8(dir)).writeWhole("itemindex.itm", "new");
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(readFile(fs::path(stream)), "[ZoneTransfer]");
    EXPECT_EQ(entries(), std::set<std::string>{"itemindex.itm"});
}

// A killed save's temporary file goes with the next save; what is not one stays, and so does a
// temporary file that a running save holds.
TEST_F(Win32TextFilesTest, TheNextSaveRemovesTemporaryFilesLeftBehind) {
    const std::set<std::string> kept = {"itemindex.itm",
                                        ".itemindex.itm.tmp",
                                        ".itemindex.itm.0123456789a.tmp",
                                        ".itemindex.itm.0123456789abz.tmp",
                                        ".other.itm.0123456789ab.tmp",
                                        ".itemindex.itm.running00000.tmp"};
    for (const std::string& name : kept) writeFile(dir / name, "x");
    writeFile(dir / ".itemindex.itm.0123456789ab.tmp", "left behind");
    writeFile(dir / ".itemindex.itm.fedcba987654.tmp", "left behind");
    const fs::path running = dir / ".itemindex.itm.00000000abcd.tmp";
    const UniqueHandle save(::CreateFileW(running.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr));
    ASSERT_TRUE(save.valid());

    Win32TextFiles(u8(dir)).writeWhole("itemindex.itm", "new");
    EXPECT_EQ(readFile(dir / "itemindex.itm"), "new");
    std::set<std::string> expected = kept;
    expected.insert(u8(running.filename()));
    EXPECT_EQ(entries(), expected);
}

// One process per folder: another is refused with its process named, until it ends; the lock
// of a process that died is taken over.
TEST_F(Win32TextFilesTest, OneProcessHoldsAFolder) {
    Win32TextFiles files(u8(dir));
    {
        windowstests::LockHolder other(u8(dir));
        ASSERT_EQ(other.report(), "held");
        EXPECT_TRUE(fs::exists(dir / ".itemindex.itm.lock"));
        try {
            files.lockFolder();
            ADD_FAILURE() << "a second lock was given";
        } catch (const keymap::FolderInUse& e) {
            EXPECT_EQ(e.what(),
                      keymap::folderInUseMessage(u8(dir), static_cast<long>(other.pid())));
        }
        other.kill();
    }
    {
        const std::unique_ptr<keymap::FolderLock> lock = files.lockFolder();
        const windowstests::LockHolder late(u8(dir));
        EXPECT_EQ(late.report(),
                  keymap::folderInUseMessage(u8(dir), static_cast<long>(::GetCurrentProcessId())));
    }
    // The lock file goes with its lock, and the folder is free again.
    EXPECT_EQ(entries(), std::set<std::string>{});
    EXPECT_EQ(windowstests::LockHolder(u8(dir)).report(), "held");
    // A folder that is gone holds nothing; its files say why.
    EXPECT_NE(Win32TextFiles(u8(dir / "gone")).lockFolder(), nullptr);
}

// A folder at the lock file's name: the named object holds the folder instead, for every
// Dialdeck alike, and the folder at that name is left as it was.
TEST_F(Win32TextFilesTest, AFolderAtTheLockNameStillHoldsTheFolder) {
    fs::create_directory(dir / ".itemindex.itm.lock");
    writeFile(dir / ".itemindex.itm.lock" / "inside", "kept");
    {
        windowstests::LockHolder other(u8(dir));
        ASSERT_EQ(other.report(), "held");
        try {
            Win32TextFiles(u8(dir)).lockFolder();
            ADD_FAILURE() << "a second lock was given";
        } catch (const keymap::FolderInUse& e) {
            EXPECT_EQ(e.what(), keymap::folderInUseMessage(u8(dir), 0));
        }
    }
    EXPECT_EQ(windowstests::LockHolder(u8(dir)).report(), "held");
    EXPECT_EQ(readFile(dir / ".itemindex.itm.lock" / "inside"), "kept");
}

// A hard link at the lock file's name: the file it shares its data with keeps every byte and
// its name, and the folder is held all the same.
TEST_F(Win32TextFilesTest, AHardLinkAtTheLockNameHarmsNothing) {
    writeFile(dir / "precious", "someone else's file");
    ASSERT_TRUE(::CreateHardLinkW((dir / ".itemindex.itm.lock").c_str(), (dir / "precious").c_str(),
                                  nullptr));
    {
        windowstests::LockHolder other(u8(dir));
        ASSERT_EQ(other.report(), "held");
        EXPECT_THROW(Win32TextFiles(u8(dir)).lockFolder(), keymap::FolderInUse);
    }
    EXPECT_EQ(readFile(dir / "precious"), "someone else's file");
    EXPECT_EQ(readFile(dir / ".itemindex.itm.lock"), "someone else's file");
    EXPECT_EQ(windowstests::LockHolder(u8(dir)).report(), "held");
}

// A user who may only read the folder can open a lock file that a Dialdeck left (its machine
// went down) without write sharing, but keeps no one out with it: the number in the file is no
// running Dialdeck's, so the session's named object holds the folder, and the file keeps its
// bytes.
TEST_F(Win32TextFilesTest, AReaderOfALeftLockFileKeepsNoOneOut) {
    DWORD ended = 0;
    {
        windowstests::LockHolder gone(u8(dir / "elsewhere"));
        ended = gone.pid();
    }
    const fs::path lockFile = dir / ".itemindex.itm.lock";
    const struct {
        const char* what;
        std::string text;
        bool written2001;
    } cases[] = {
        {"a process that ended", std::to_string(ended) + "\r\n", false},
        {"a process started after the number was written",
         std::to_string(::GetCurrentProcessId()) + "\r\n", true},
        {"no number", "x\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(lockFile, c.text);
        if (c.written2001) {
            const UniqueHandle file(::CreateFileW(lockFile.c_str(), FILE_WRITE_ATTRIBUTES,
                                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                                  nullptr));
            SYSTEMTIME when{2001, 1, 1, 1, 0, 0, 0, 0};
            FILETIME time{};
            ::SystemTimeToFileTime(&when, &time);
            ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &time));
        }
        {
            const UniqueHandle reader(::CreateFileW(lockFile.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                    nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(reader.valid());
            std::unique_ptr<keymap::FolderLock> lock;
            EXPECT_NO_THROW(lock = Win32TextFiles(u8(dir)).lockFolder());
            EXPECT_NE(lock, nullptr);
            EXPECT_EQ(windowstests::LockHolder(u8(dir)).report(),
                      keymap::folderInUseMessage(u8(dir), 0));
            EXPECT_EQ(readFile(lockFile), c.text);
        }
        fs::remove(lockFile);
    }
}

}  // namespace
}  // namespace dialdeck::hostwindows
