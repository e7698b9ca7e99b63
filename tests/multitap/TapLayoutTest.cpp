// The layout table: the shipped one against ITU-T E.161, and what a table may not say.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "multitap/TapLayout.h"

namespace dialdeck::multitap {
namespace {

using phonekeys::KeyIndex;

// A key the table leaves out gives an empty list, so a missing entry shows up as a failed
// comparison and not as a null dereference. The int is used directly as the key index: 0 to 9 are
// the digit keys, and the parser tests below also use 10 for star.
std::vector<std::string> charactersOf(const TapLayout& layout, int key) {
    const TapKey* entry = layout.find(KeyIndex(key));
    return entry != nullptr ? entry->characters : std::vector<std::string>{};
}

// Splits by byte, so it suits ASCII only: "abc2" gives "a", "b", "c", "2", while a multi-byte
// UTF-8 character would fall apart.
std::vector<std::string> each(std::string_view characters) {
    std::vector<std::string> result;
    for (char c : characters) result.emplace_back(1, c);
    return result;
}

TEST(TapLayoutTest, TheShippedTableIsE161WithDigitsSpaceAndPunctuation) {
    // Binary mode keeps the carriage returns that the next check looks for; a text-mode stream may
    // translate CR LF to a bare line feed on some platforms.
    std::ifstream in(std::filesystem::path(DIALDECK_DATA_DIR) / "multitap.txt", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // CR LF throughout, as the other shipped files: Notepad shows it as it is.
    for (std::size_t at = 0; (at = file.find('\n', at)) != std::string::npos; ++at) {
        // The test of at > 0 comes first, because a line feed as the very first byte has nothing
        // before it to look at.
        ASSERT_TRUE(at > 0 && file[at - 1] == '\r') << "a bare line feed at byte " << at;
    }
    const auto parsed = parseTapLayout(file);
    // The std::get in the message runs only when the assertion fails, which is when the variant
    // holds the error; on success it would throw.
    ASSERT_TRUE(std::holds_alternative<TapLayout>(parsed))
        << std::get<LayoutError>(parsed).line << ": " << std::get<LayoutError>(parsed).message;
    const TapLayout& layout = std::get<TapLayout>(parsed);

    // The programs' built-in copy is the file.
    const TapLayout builtIn = shippedLayout();
    // Must stop the test on a mismatch, since the loop indexes both lists by the same i. The order
    // of the keys has to match too.
    ASSERT_EQ(builtIn.keys.size(), layout.keys.size());
    for (std::size_t i = 0; i < layout.keys.size(); ++i) {
        EXPECT_EQ(builtIn.keys[i].key, layout.keys[i].key);
        EXPECT_EQ(builtIn.keys[i].characters, layout.keys[i].characters);
    }
    EXPECT_EQ(builtIn.caseKey, layout.caseKey);

    const char* const e161[] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
    for (int key = 2; key <= 9; ++key) {
        // The digit comes after the letters: key 7 is at e161[5], so "pqrs" + '7' expects p, q, r,
        // s, 7, and the digit takes five presses.
        EXPECT_EQ(charactersOf(layout, key), each(std::string(e161[key - 2]) + char('0' + key)))
            << key;
    }
    EXPECT_EQ(charactersOf(layout, 0), (std::vector<std::string>{" ", "0"}));
    // For key 1 only the last place, the digit's, is fixed; the signs may stand in any order
    // before it.
    const std::vector<std::string> one = charactersOf(layout, 1);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.back(), "1");
    for (const char* sign : {".", ",", "?", "!", "'", "-", "@"}) {
        EXPECT_NE(std::find(one.begin(), one.end(), sign), one.end()) << sign;
    }
    // The ten are the digit keys checked above, which leaves star free to be the case key.
    EXPECT_EQ(layout.keys.size(), 10u);
    EXPECT_EQ(layout.caseKey, phonekeys::keyNamed("star")->keyIndex);
}

TEST(TapLayoutTest, NamesCommentsSpacesAndLineBreaks) {
    // Mixes what the parser has to accept: a byte order mark, blank and comment lines,
    // indentation, tabs, both kinds of line end, key names in any case, and a last line without a
    // line break.
    const auto parsed = parseTapLayout(
        "\xef\xbb\xbf# comment\r\n\r\n  STAR a   b\tspace\r\n# another\nCentre \xc3\xa4 "
        "\xe2\x82\xac #\n"
        "case-key Soft-Left");
    ASSERT_TRUE(std::holds_alternative<TapLayout>(parsed)) << std::get<LayoutError>(parsed).message;
    const TapLayout& layout = std::get<TapLayout>(parsed);
    EXPECT_EQ(charactersOf(layout, 10), (std::vector<std::string>{"a", "b", " "}));
    // A # starts a comment only at the head of a line; here it is a character of the key. The
    // two-byte and three-byte sequences count as one character each.
    EXPECT_EQ(charactersOf(layout, 25),
              (std::vector<std::string>{"\xc3\xa4", "\xe2\x82\xac", "#"}));
    EXPECT_EQ(layout.caseKey, KeyIndex(12));
}

TEST(TapLayoutTest, ErrorsNameTheirLine) {
    struct Case {
        const char* table;
        std::size_t line;
        const char* message;
    };
    const Case cases[] = {
        {"2 a b\nfrob c", 2, "unknown key 'frob'"},
        {"2 a b\n2 c", 2, "key '2' is on line 1 already"},
        {"2 a b\n3 c a", 2, "'a' is on line 1 already"},
        {"2 a a", 1, "'a' is on line 1 already"},
        {"2", 1, "key '2' has no characters"},
        {"2 ab", 1, "'ab' is not one character (\"space\" stands for a space)"},
        {"2 A", 1, "'A': letters are written in lower case, the case key makes them upper"},
        {"2 \xe4", 1, "'\xe4' is not UTF-8"},
        {"right a", 1, "right ends a letter; it cannot type one"},
        {"2 a\nred b", 2, "key 'red' works the phone, not its text; it cannot type one"},
        {"Green b", 1, "key 'Green' works the phone, not its text; it cannot type one"},
        {"menu b", 1, "key 'menu' works the phone, not its text; it cannot type one"},
        {"soft-left b", 1, "key 'soft-left' works the phone, not its text; it cannot type one"},
        {"soft-right b", 1, "key 'soft-right' works the phone, not its text; it cannot type one"},
        // A byte order mark is skipped before the first line only.
        {"2 a\n\xef\xbb\xbf"
         "3 d",
         2,
         "unknown key '\xef\xbb\xbf"
         "3'"},
        {"case-key right", 1, "right ends a letter; it cannot switch case"},
        {"case-key", 1, "case-key wants one key name"},
        {"case-key star\ncase-key hash", 2, "a second case-key line (the first is line 1)"},
        {"case-key star\n\n* a", 1, "the case key types characters too"},
        {"", 0, "the layout names no key"},
        {"# 2 a b c\r\ncase-key star\r\n", 0, "the layout names no key"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseTapLayout(c.table);
        const auto* error = std::get_if<LayoutError>(&parsed);
        // Ends the test if a bad table parses, since the checks below dereference the pointer.
        ASSERT_NE(error, nullptr) << c.table;
        EXPECT_EQ(error->line, c.line) << c.table;
        EXPECT_EQ(error->message, c.message) << c.table;
    }
}

}  // namespace
}  // namespace dialdeck::multitap
