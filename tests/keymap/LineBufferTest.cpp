#include "keymap/LineBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dialdeck::keymap {
namespace {

struct FillCase {
    std::string file;
    std::vector<std::string> lines;
    std::string text;  // what a save would write
};

TEST(LineBuffer, FillSplitsAtEveryKindOfBreakAndStoresCrLf) {
    const FillCase cases[] = {
        {"", {""}, ""},
        {"a", {"a"}, "a"},
        {"a\r\nb", {"a", "b"}, "a\r\nb"},
        {"a\r\n", {"a", ""}, "a\r\n"},
        {"a\nb\rc", {"a", "b", "c"}, "a\r\nb\r\nc"},
        {"a\n\rb", {"a", "", "b"}, "a\r\n\r\nb"},  // LF CR is two breaks
        {"\r\r\n\n", {"", "", "", ""}, "\r\n\r\n\r\n"},
        {"a\r\r\nb\n", {"a", "", "b", ""}, "a\r\n\r\nb\r\n"},
        {" F1 \tx\r\n", {" F1 \tx", ""}, " F1 \tx\r\n"},
        {std::string("N\0m\r\n", 5), {std::string("N\0m", 3), ""}, std::string("N\0m\r\n", 5)},
    };
    for (const FillCase& c : cases) {
        LineBuffer buffer;
        buffer.fill(c.file);
        ASSERT_EQ(static_cast<int>(c.lines.size()), buffer.lineCount())
            << testing::PrintToString(c.file);
        for (int i = 0; i < buffer.lineCount(); ++i) EXPECT_EQ(c.lines[i], buffer.line(i));
        EXPECT_EQ(c.text, buffer.text()) << testing::PrintToString(c.file);
    }
}

TEST(LineBuffer, StartsWithOneEmptyLine) {
    LineBuffer buffer;
    EXPECT_EQ(1, buffer.lineCount());
    EXPECT_EQ("", buffer.text());
    buffer.replaceLine(1, "F1");
    EXPECT_EQ("", buffer.text());
    buffer.replaceLine(0, "F1");
    EXPECT_EQ("F1", buffer.text());
}

TEST(LineBuffer, MissingLinesReadEmptyAndAreNeverCreated) {
    LineBuffer buffer;
    buffer.fill("zero\none\ntwo");
    EXPECT_EQ("", buffer.line(3));
    EXPECT_EQ("", buffer.line(-1));
    buffer.replaceLine(3, "three");
    buffer.replaceLine(-1, "minus");
    buffer.replaceLine(1, "");
    buffer.replaceLine(2, "F 5");
    EXPECT_EQ(3, buffer.lineCount());
    EXPECT_EQ("zero\r\n\r\nF 5", buffer.text());
}

TEST(LineBuffer, FillReplacesTheWholeText) {
    LineBuffer buffer;
    buffer.fill("a\r\nb\r\nc\r\nd");
    buffer.fill("x");
    EXPECT_EQ(1, buffer.lineCount());
    EXPECT_EQ("x", buffer.text());
}

TEST(ListItems, ABreakAfterTheLastLineAddsNoItem) {
    using Items = std::vector<std::string>;
    EXPECT_EQ(Items{}, listItems(""));
    EXPECT_EQ((Items{"F1", "F2"}), listItems("F1\r\nF2"));
    EXPECT_EQ((Items{"F1", "F2"}), listItems("F1\r\nF2\r\n"));
    EXPECT_EQ((Items{"F1", "", "F2"}), listItems("F1\r\n\r\nF2\r\n"));
    EXPECT_EQ((Items{"F1", ""}), listItems("F1\n\n"));
    EXPECT_EQ((Items{""}), listItems("\r\n"));
    EXPECT_EQ((Items{"F1", "", "F2"}), listItems("F1\n\rF2\r"));
}

}  // namespace
}  // namespace dialdeck::keymap
