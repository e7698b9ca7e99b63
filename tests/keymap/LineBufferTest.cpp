/*
 * Checks how text is cut into lines and put together again. A LineBuffer takes the bytes through
 * fill(), lets single lines be replaced or added, and text() joins them with CR LF whatever breaks
 * came in. Beside it, listItems() cuts the same kind of text into list entries by a slightly
 * different rule for the end, and displayText() turns the bytes of a line into valid UTF-8 for
 * showing.
 */
#include "keymap/LineBuffer.h"
#include "keymap/TextFiles.h"
#include "utf8/Utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace dialdeck::keymap {
namespace {

struct FillCase {
    std::string file;
    std::vector<std::string> lines;
    std::string text;  // what a save would write
};

// CR LF counts as one break, a lone CR or LF as one each. So "\r\r\n\n" is CR, CR LF, LF: three
// breaks and four empty lines. A break at the end leaves an empty last line.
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
    // Lines run from 0 to 2 here; a write outside them is dropped without an error and adds no
    // line.
    buffer.replaceLine(3, "three");
    buffer.replaceLine(-1, "minus");
    buffer.replaceLine(1, "");
    // A text that names no key is stored as it is: the buffer does not judge its lines.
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

// Unlike the buffer, where an empty text has one line, a list made of it has no items, and one
// break at the end is not counted. A second one is: "F1\n\n" gives F1 and an empty item.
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

// Lines 0 to 44 are kept one by one; what follows passes through, its breaks made CR LF.
TEST(LineBuffer, LinesAfterTheKeptOnesPassThrough) {
    std::string head;
    for (int i = 0; i < LineBuffer::kLinesKept; ++i) head += "l" + std::to_string(i) + "\n";
    struct Case {
        std::string rest;  // after the break that ends line 44
        std::vector<std::string> restLines;
        std::string restText;
    };
    const Case cases[] = {
        {"", {""}, ""},
        {"a\rb\n\rc\r\n", {"a", "b", "", "c", ""}, "a\r\nb\r\n\r\nc\r\n"},
        {std::string(70000, 'x'), {std::string(70000, 'x')}, std::string(70000, 'x')},
    };
    for (const Case& c : cases) {
        LineBuffer buffer;
        buffer.fill(head + c.rest);
        const int count = LineBuffer::kLinesKept + static_cast<int>(c.restLines.size());
        ASSERT_EQ(count, buffer.lineCount());
        for (std::size_t i = 0; i < c.restLines.size(); ++i)
            EXPECT_EQ(c.restLines[i], buffer.line(LineBuffer::kLinesKept + static_cast<int>(i)));
        EXPECT_EQ("", buffer.line(count));
        buffer.replaceLine(44, "y");
        // The first line past the kept ones can be read but not replaced, and the buffer is
        // already longer than extendTo() asks for, so neither call may show in the text.
        buffer.replaceLine(LineBuffer::kLinesKept, "dropped");
        buffer.extendTo(LineBuffer::kLinesKept);
        std::string expected;
        for (int i = 0; i < 44; ++i) expected += "l" + std::to_string(i) + "\r\n";
        EXPECT_EQ(expected + "y\r\n" + c.restText, buffer.text());
    }
}

TEST(LineBuffer, ExtendAddsEmptyLinesUpToTheKeptOnes) {
    LineBuffer buffer;
    buffer.fill("a\nb");
    buffer.extendTo(4);
    EXPECT_EQ("a\r\nb\r\n\r\n", buffer.text());
    // The target is cut to the kept lines, and a smaller one later does not shorten the text.
    buffer.extendTo(1000);
    EXPECT_EQ(LineBuffer::kLinesKept, buffer.lineCount());
    buffer.extendTo(2);
    EXPECT_EQ(LineBuffer::kLinesKept, buffer.lineCount());
}

TEST(ListItems, StopsAtTheMostItemsAList) {
    // The break after b starts no third item, so two fit the limit; c is a third and throws
    // instead of being dropped.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), listItems("a\nb\n", 2));
    EXPECT_THROW(listItems("a\nb\nc", 2), FileError);
}

TEST(DisplayText, ValidUtf8ShowsAsItIsAndOtherBytesAsWindows1252) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"F1 \t", "F1 \t"},
        {"\xD0\x9A\xD0\xBB", "\xD0\x9A\xD0\xBB"},  // "Кл"
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
        {"\xCA\xEB", "\xC3\x8A\xC3\xAB"},          // Windows-1251 "Кл"
        {"\x80\x9F", "\xE2\x82\xAC\xC5\xB8"},      // euro sign, Y diaeresis
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                                  // overlong "/"
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},                  // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},  // past U+10FFFF
        {"ok\xE2\x82", "ok\xC3\xA2\xE2\x80\x9A"},                          // cut short
    };
    for (const auto& [line, shown] : cases) {
        EXPECT_EQ(shown, displayText(line)) << testing::PrintToString(line);
        EXPECT_TRUE(utf8::isValid(shown));
    }
    // Every byte above 0x7F shows as a character of its own.
    std::set<std::string> seen;
    // A byte from 0x80 on is not valid UTF-8 when alone, so all 128 are shown as Windows-1252; 128
    // different results mean that no two look alike.
    for (int b = 0x80; b <= 0xFF; ++b)
        seen.insert(displayText(std::string(1, static_cast<char>(b))));
    EXPECT_EQ(128u, seen.size());
}

}  // namespace
}  // namespace dialdeck::keymap
