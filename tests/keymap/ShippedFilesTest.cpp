/*
 * Checks the item files in the data directory against the key name and phone key tables built into
 * the program. Each test reads its file as raw bytes through shipped(), insists on CR LF line
 * breaks, and then takes the text apart with the keymap code itself. A change to a table therefore
 * has to be matched in the files, and the other way round.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "keymap/AssignmentBoxes.h"
#include "keymap/KeyNames.h"
#include "keymap/LineBuffer.h"
#include "phonekeys/PhoneKeys.h"

namespace dialdeck::keymap {
namespace {

std::string shipped(const char* name) {
    // Binary mode keeps the CR bytes on platforms where text mode would drop them, which
    // onlyCrLf() depends on. A file that can't be opened is recorded as a failure, but the test
    // goes on with an empty string.
    std::ifstream in(std::filesystem::path(DIALDECK_DATA_DIR) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every break is CR LF: a text with its CR LF pairs taken out has no CR or LF left.
bool onlyCrLf(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 2);
    return text.find_first_of("\r\n") == std::string::npos;
}

TEST(ShippedFiles, ItemsListTheKeyNamesInTableOrder) {
    const std::string text = shipped("Items.itm");
    EXPECT_TRUE(onlyCrLf(text));
    const std::vector<std::string> items = listItems(text);
    // This has to stop the test on a mismatch, because the loop uses the item index on kKeyNames
    // as well.
    ASSERT_EQ(kKeyNames.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(kKeyNames[i].name, items[i]);
}

TEST(ShippedFiles, DefaultAssignsEachNameToOneRowAtMost) {
    const std::string text = shipped("default.itm");
    EXPECT_TRUE(onlyCrLf(text));
    LineBuffer buffer;
    buffer.fill(text);
    ASSERT_GE(buffer.lineCount(), 1 + kBoxCount);
    std::map<std::string, std::string> rowOfName;
    for (const phonekeys::PhoneKey& row : phonekeys::kPhoneKeys) {
        for (int box : {row.keyBox, row.alternativeBox}) {
            const std::string name = buffer.line(box);
            // An empty line is a box with no key, so several boxes may be empty without counting
            // as duplicates.
            if (name.empty()) continue;
            bool known = false;
            for (const KeyNameEntry& entry : kKeyNames) known = known || entry.name == name;
            EXPECT_TRUE(known) << "line " << box << ": " << name;
            // emplace() leaves an existing entry alone, so on a duplicate the message can still
            // name the row that had the key first.
            EXPECT_TRUE(rowOfName.emplace(name, row.rowWord()).second)
                << name << " in rows " << rowOfName[name] << " and " << row.rowWord();
        }
    }
    // The digit rows use the numeric keypad.
    for (int digit = 1; digit <= 10; ++digit) {
        // The remainder only matters for the last line: 1 gives Num1, 9 gives Num9, and 10 gives
        // Num0.
        EXPECT_EQ("Num" + std::to_string(digit % 10), buffer.line(digit));
    }
}

}  // namespace
}  // namespace dialdeck::keymap
