// The catalogue against the keypad, dispatch and key code tables as the window and the phone
// know them, written out here on their own.

#include "phonekeys/PhoneKeys.h"

#include <gtest/gtest.h>

#include <optional>

namespace dialdeck::phonekeys {
namespace {

// Every key index: its keypad button (0: none), the button's caption or picture, the row of
// the assignment table (0: none) and the P2K key code.
struct IndexCase {
    int button;
    const char* caption;
    KeypadPicture picture;
    // Position in the table counted from 1, not the printed label: the star key stands in row 11
    // but is labelled 13.
    int row;
    std::uint8_t p2kCode;
};
// clang-format off
const IndexCase kByIndex[kKeyIndexCount] = {
    {18, "0", KeypadPicture::None,         10, 0x00},
    { 8, "1", KeypadPicture::None,          1, 0x01},
    { 9, "2", KeypadPicture::None,          2, 0x02},
    {10, "3", KeypadPicture::None,          3, 0x03},
    {11, "4", KeypadPicture::None,          4, 0x04},
    {12, "5", KeypadPicture::None,          5, 0x05},
    {13, "6", KeypadPicture::None,          6, 0x06},
    {14, "7", KeypadPicture::None,          7, 0x07},
    {15, "8", KeypadPicture::None,          8, 0x08},
    {16, "9", KeypadPicture::None,          9, 0x09},
    {17, "*", KeypadPicture::None,         11, 0x0A},
    {19, "#", KeypadPicture::None,         12, 0x0B},
    { 1, "L", KeypadPicture::None,         18, 0x0E},
    { 0, "",  KeypadPicture::None,          0, 0x10},
    { 3, "R", KeypadPicture::None,         19, 0x0F},
    {22, "",  KeypadPicture::MenuBars,     22, 0x14},
    {20, "",  KeypadPicture::GreenHandset, 21, 0x12},
    {21, "",  KeypadPicture::RedHandset,   20, 0x11},
    { 0, "",  KeypadPicture::None,          0, 0x17},
    { 0, "",  KeypadPicture::None,          0, 0x18},
    { 0, "",  KeypadPicture::None,          0, 0x15},
    { 2, "",  KeypadPicture::ChevronUp,    15, 0x2C},
    { 7, "",  KeypadPicture::ChevronDown,  16, 0x2D},
    { 4, "",  KeypadPicture::ChevronLeft,  13, 0x2E},
    { 6, "",  KeypadPicture::ChevronRight, 14, 0x2F},
    { 5, "",  KeypadPicture::Dot,          17, 0x3D},
};

// The rows of the assignment table in their order: label, caption, boxes, button, key index.
struct RowCase {
    // Labels skip 11, 12, 24 and 25, so they cannot serve as an index into the table.
    int label;
    const char* caption;
    // The alternative box is the key box plus 10 down to the red key (30 and 40); the last two
    // rows break the pattern with 41 and 42, then 43 and 44, so neither number can be derived from
    // the other.
    int keyBox, alternativeBox, button, keyIndex;
};
// The rows cover 22 of the 26 key indexes; 13, 18, 19 and 20 are absent because they have no
// button. The array takes its size from the catalogue, so a row too many does not compile, and a
// catalogue that grows leaves a zeroed row here until it is filled in.
const RowCase kRows[kPhoneKeyCount] = {
    { 1, "One.................",       1, 11,  8,  1},
    { 2, "Two.................",       2, 12,  9,  2},
    { 3, "Three..............",        3, 13, 10,  3},
    { 4, "Four.................",      4, 14, 11,  4},
    { 5, "Five.................",      5, 15, 12,  5},
    { 6, "Six...................",     6, 16, 13,  6},
    { 7, "Seven..............",        7, 17, 14,  7},
    { 8, "Eight................",      8, 18, 15,  8},
    { 9, "Nine.................",      9, 19, 16,  9},
    {10, "Zero................",      10, 20, 18,  0},
    {13, "Star.................",     21, 31, 17, 10},
    {14, "#......................",   22, 32, 19, 11},
    {15, "Left..................",    23, 33,  4, 23},
    {16, "Right...............",      24, 34,  6, 24},
    {17, "Up...................",     25, 35,  2, 21},
    {18, "Do...................",     26, 36,  7, 22},
    {19, "center..............",      27, 37,  5, 25},
    {20, "Soft-left............",     28, 38,  1, 12},
    {21, "Soft-right.........",       29, 39,  3, 14},
    {22, "Red.................",      30, 40, 21, 17},
    {23, "Green..............",       41, 42, 20, 16},
    {26, "Menu...............",       43, 44, 22, 15},
};
// clang-format on

TEST(PhoneKeysTest, RowsStandInTableOrderWithTheirBoxesAndButtons) {
    for (int row = 0; row < kPhoneKeyCount; ++row) {
        const RowCase& expected = kRows[row];
        // Rows are matched by position, so reordering the catalogue fails here even if each entry
        // is still correct.
        const PhoneKey& key = kPhoneKeys[static_cast<std::size_t>(row)];
        SCOPED_TRACE(expected.caption);
        EXPECT_EQ(key.rowLabel, expected.label);
        EXPECT_EQ(key.rowCaption, expected.caption);
        EXPECT_EQ(key.keyBox, expected.keyBox);
        EXPECT_EQ(key.alternativeBox, expected.alternativeBox);
        EXPECT_EQ(key.speedButton, expected.button);
        EXPECT_EQ(toInt(key.keyIndex), expected.keyIndex);
    }
    // rowWord() gives the caption without its trailing dots: the twelfth row's "#......" becomes
    // "#".
    EXPECT_EQ(kPhoneKeys[11].rowWord(), "#");
    EXPECT_EQ(kPhoneKeys[15].rowWord(), "Do");
}

TEST(PhoneKeysTest, EveryKeyIndexHasItsButtonRowAndCode) {
    for (int index = 0; index < kKeyIndexCount; ++index) {
        const IndexCase& expected = kByIndex[index];
        SCOPED_TRACE(index);
        EXPECT_EQ(p2kCodeOf(KeyIndex(index)), expected.p2kCode);
        // A code leads back to a catalogue entry only if its key has a button. Index 13 has the
        // code 0x10 and can be sent, but looking up 0x10 finds nothing.
        EXPECT_EQ(keyOfP2KCode(expected.p2kCode) != nullptr, expected.button != 0);
        if (expected.button == 0) {
            // An index without a button must not be used by any catalogue entry, and there is no
            // entry to compare further.
            for (const PhoneKey& key : kPhoneKeys) EXPECT_NE(toInt(key.keyIndex), index);
            continue;
        }
        // The lookup starts from the button and must arrive at the index the loop began with,
        // which ties the two numberings together.
        const PhoneKey* key = keyOfButton(expected.button);
        // The checks below read through the pointer, so a missing button has to end the test here.
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(toInt(key->keyIndex), index);
        EXPECT_EQ(key->caption, expected.caption);
        EXPECT_EQ(key->picture, expected.picture);
        // The distance from the start of the array gives the row, so the lookup has to return a
        // pointer into kPhoneKeys itself, not to a copy. Index 25 is found at element 16, which is
        // row 17.
        EXPECT_EQ(key - kPhoneKeys.data() + 1, expected.row);
        // Pointers are compared: lookup by code and lookup by button must reach the very same
        // entry.
        EXPECT_EQ(keyOfP2KCode(expected.p2kCode), key);
    }
    // The first index past the table and the largest byte value both give no code, which is what
    // makes PressKey refuse them.
    EXPECT_EQ(p2kCodeOf(KeyIndex(26)), std::nullopt);
    EXPECT_EQ(p2kCodeOf(KeyIndex(255)), std::nullopt);
    // The buttons run from 1 to 22, each used once, so 23 is the first number without a key.
    EXPECT_EQ(keyOfButton(23), nullptr);
}

}  // namespace
}  // namespace dialdeck::phonekeys
