#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "host/windows/CodePage.h"
#include "host/windows/Win32.h"
#include "host/windows/Win32TextFiles.h"
#include "keymap/AssignmentFiles.h"
#include "keymap/LineBuffer.h"
#include "tests/keymap/Fakes.h"
#include "tests/keymap/FileBytes.h"

namespace dialdeck::hostwindows {
namespace {

namespace fs = std::filesystem;
using keymap::testing::readFile;
using keymap::testing::writeFile;

const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in Windows-1251
const std::string kPrivet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

TEST(CodePageText, ShowsWhatACodePageTellsApartAndNothingElse) {
    struct Case {
        std::string bytes;
        std::uint32_t codePage;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {kPrivet1251, 1251, kPrivet},
        {"caf\xE9 \x80", 1252, "caf\xC3\xA9 \xE2\x82\xAC"},
        {std::string("a\0\r", 3), 1251, std::string("a\0\r", 3)},
        {"", 1251, ""},
        {"\x82\xA0", 932, "\xE3\x81\x82"},  // Shift-JIS hiragana A
        {"\x82", 932, std::nullopt},        // a lead byte without its second byte
        {"\xFF", CP_UTF8, std::nullopt},    // a system whose code page is UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.bytes));
        EXPECT_EQ(codePageText(c.bytes, c.codePage), c.text);
    }
}

TEST(CodePageText, TheFilesShowThroughTheSystemsCodePage) {
    EXPECT_EQ(systemCodePage(), ::GetACP());
    EXPECT_EQ(Win32TextFiles().codePage(), ::GetACP());
    EXPECT_EQ(Win32TextFiles("folder").codePage(), ::GetACP());
}

// Run again with DIALDECK_TEST_CODE_PAGE=1251 on a Russian system (under wine: LC_ALL=ru_RU.UTF-8).
TEST(CodePageText, ARussianSystemShowsItsOwnCodePage) {
    const char* asked = std::getenv("DIALDECK_TEST_CODE_PAGE");
    if (asked == nullptr || std::string(asked) != "1251") {
        GTEST_SKIP() << "DIALDECK_TEST_CODE_PAGE=1251 runs it on a Russian system";
    }
    ASSERT_EQ(::GetACP(), 1251u);
    EXPECT_EQ(Win32TextFiles().displayText(kPrivet1251), kPrivet);
    EXPECT_EQ(Win32TextFiles().displayText("\xC4 \xE9"), "\xD0\x94 \xD0\xB9");  // "Д й", not "Ä é"
}

class CodePageFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("dialdeck-codepage-" + std::to_string(::GetCurrentProcessId()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string folder() const {
        const std::u8string text = dir.u8string();
        return std::string(text.begin(), text.end());
    }

    fs::path dir;
};

// Lines in the system's code page show as their characters; left alone they go back byte for
// byte, and a picked list item goes in as its bytes.
TEST_F(CodePageFilesTest, LinesInTheSystemsCodePageShowAndGoBackUnchanged) {
    const std::string down1251 = "\xC2\xED\xE8\xE7";  // "Вниз"
    const std::string down = "\xD0\x92\xD0\xBD\xD0\xB8\xD0\xB7";
    const std::string brokenShiftJis = "\x82";
    writeFile(dir / "Items.itm", "F1\r\n" + down1251 + "\r\n");
    const std::string assignment =
        "head " + kPrivet1251 + "\r\n" + down1251 + "\r\nF2\r\n\xC3\x84\r\nold";
    writeFile(dir / "itemindex.itm", assignment);

    Win32TextFiles disk(folder(), 1251);
    keymap::testing::FakeBoxes boxes;
    keymap::AssignmentFiles files(disk, boxes);
    files.LoadKeyNames();
    files.LoadAssignment();
    EXPECT_EQ(boxes.items, (std::vector<std::string>{"F1", down}));
    EXPECT_EQ(boxes.texts[1], down);
    EXPECT_EQ(boxes.texts[3], "\xC3\x84") << "a UTF-8 line stays UTF-8";

    files.SaveAssignment();
    EXPECT_EQ(readFile(dir / "itemindex.itm"), assignment);

    boxes.pick(2, 1);
    boxes.texts[4] = kPrivet;  // typed
    files.SaveAssignment();
    EXPECT_EQ(readFile(dir / "itemindex.itm"), "head " + kPrivet1251 + "\r\n" + down1251 + "\r\n" +
                                                   down1251 + "\r\n\xC3\x84\r\n" + kPrivet);

    // Where the code page cannot show a line, every byte shows as its Windows-1252 character.
    EXPECT_EQ(Win32TextFiles(folder(), 932).displayText(brokenShiftJis),
              keymap::displayText(brokenShiftJis));
}

}  // namespace
}  // namespace dialdeck::hostwindows
