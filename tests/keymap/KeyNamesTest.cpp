/*
 * Checks the table of key names against a second copy written by hand, looks names up by key code
 * and compares box texts with names byte for byte. The table test ties name, code and order
 * together; the others try what must not match: codes without a name and texts that differ by a
 * case, a blank or a byte. A key added to or moved in the table has to be changed here as well.
 */
#include "keymap/KeyNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <utility>

namespace dialdeck::keymap {
namespace {

// The table as the user's documentation gives it, written out independently of the code.
constexpr std::pair<std::string_view, std::uint16_t> kExpected[] = {
    {"F1", 0x70},    {"F2", 0x71},   {"F3", 0x72},    {"F4", 0x73},   {"F5", 0x74},
    {"F6", 0x75},    {"F7", 0x76},   {"F8", 0x77},    {"F9", 0x78},   {"F10", 0x79},
    {"F11", 0x7A},   {"F12", 0x7B},  {"Num0", 0x60},  {"Num1", 0x61}, {"Num2", 0x62},
    {"Num3", 0x63},  {"Num4", 0x64}, {"Num5", 0x65},  {"Num6", 0x66}, {"Num7", 0x67},
    {"Num8", 0x68},  {"Num9", 0x69}, {"Shift", 0x10}, {"Ctrl", 0x11}, {"Alt", 0x12},
    {"Enter", 0x0D}, {"Esc", 0x1B},  {"Space", 0x20}, {"Left", 0x25}, {"Up", 0x26},
    {"Right", 0x27}, {"Down", 0x28},
};

TEST(KeyNames, TableHoldsEveryNameWithItsCodeInOrder) {
    // Stops the test on a different count, because the loop uses the same index for both tables.
    ASSERT_EQ(std::size(kExpected), kKeyNames.size());
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        EXPECT_EQ(kExpected[i].first, kKeyNames[i].name) << "entry " << i;
        EXPECT_EQ(kExpected[i].second, kKeyNames[i].virtualKey) << "entry " << i;
        EXPECT_EQ(kExpected[i].first, keyNameOf(kExpected[i].second).value_or("<none>"));
    }
}

TEST(KeyNames, KeysWithoutANameGiveNone) {
    // 0x0170 and 0x1070 end in the byte of F1, 0x70, so a lookup that kept only the low eight bits
    // would wrongly name them.
    std::vector<std::uint16_t> unnamed = {
        0x00,         0x08 /*Backspace*/,
        0x09 /*Tab*/, 0x0C,
        0x13,         0x14,
        0x21,         0x22,
        0x23,         0x24,
        0x2C,         0x2D,
        0x2E,         0x5B,
        0x5C,         0x5D,
        0x6A,         0x6B,
        0x6D,         0x6E,
        0x6F,         0x90,
        0x91,         0xA0 /*LShift*/,
        0x0170,       0x1070,
        0xFFFF,
    };
    for (std::uint16_t c = '0'; c <= '9'; ++c) unnamed.push_back(c);  // main-row digits
    for (std::uint16_t c = 'A'; c <= 'Z'; ++c) unnamed.push_back(c);
    for (std::uint16_t c = 0x7C; c <= 0x87; ++c) unnamed.push_back(c);  // F13..F24
    for (std::uint16_t code : unnamed) {
        EXPECT_FALSE(keyNameOf(code).has_value()) << "code 0x" << std::hex << code;
    }
}

TEST(KeyNames, OnlyTheExactBytesMatch) {
    EXPECT_TRUE(nameMatches("F1", "F1"));
    EXPECT_TRUE(nameMatches("Num1", "Num1"));
    for (std::string_view text : {"", "f1", "F1 ", " F1", "F 1", "F1\r", "F10", "F"}) {
        EXPECT_FALSE(nameMatches(text, "F1")) << "'" << text << "'";
    }
    for (std::string_view text : {"NUM1", "num1", "Num 1", "Num1 ", "Num01"}) {
        EXPECT_FALSE(nameMatches(text, "Num1")) << "'" << text << "'";
    }
    // The length is given so that the NUL counts as a third byte; made from the literal alone, the
    // view would end before it and match.
    EXPECT_FALSE(nameMatches(std::string_view("F1\0", 3), "F1"));
}

}  // namespace
}  // namespace dialdeck::keymap
