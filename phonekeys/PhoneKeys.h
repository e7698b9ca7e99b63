#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dialdeck::phonekeys {

// The number by which Dialdeck names a phone key between its layers, 0 to 25. A distinct type,
// so that it is never mixed up with a button number, a box number or a P2K key code.
enum class KeyIndex : std::uint8_t {};

inline constexpr int kKeyIndexCount = 26;

constexpr int toInt(KeyIndex index) {
    return static_cast<int>(index);
}

// The picture of a keypad button that has no caption.
enum class KeypadPicture {
    None,
    MenuBars,
    GreenHandset,
    RedHandset,
    ChevronUp,
    ChevronDown,
    ChevronLeft,
    ChevronRight,
    Dot,
};

// One phone key: its row of the assignment table, its keypad button, the key index that button
// sends, the P2K key code the phone takes for it, and its names.
struct PhoneKey {
    std::string_view name;        // dialdeckctl's name, and the virtual phone's for a key that
                                  // types no symbol
    std::string_view symbol;      // what the key types on the phone's display; empty for none
    int rowLabel;                 // Label number of its row in the assignment table
    std::string_view rowCaption;  // the row's label text
    int keyBox;                   // ComboBox number of the row's "Key:" box
    int alternativeBox;           // ComboBox number of the row's "Alternative:" box
    int speedButton;              // SpeedButton number of its keypad button
    std::string_view caption;     // the button's caption; empty for a pictured button
    std::string_view spokenName;  // what a screen reader says for its button and boxes
    KeypadPicture picture;
    KeyIndex keyIndex;
    std::uint8_t p2kCode;
    std::array<std::string_view, 2> aliases;  // further names dialdeckctl takes

    // The first word of the row caption: "One", "#", "Do".
    constexpr std::string_view rowWord() const {
        return rowCaption.substr(0, rowCaption.find('.'));
    }
};

inline constexpr int kPhoneKeyCount = 22;

// The 22 phone keys in the order of the assignment table's rows, top to bottom, which is also
// the order in which the key dispatch tests them.
// clang-format off
inline constexpr std::array<PhoneKey, kPhoneKeyCount> kPhoneKeys{{
//   name          symbol  label  row caption                key  alt  button  caption  spoken name        picture                      index         code  aliases
    {"1",          "1",    1,     "One.................",    1,   11,  8,      "1",     "1",               KeypadPicture::None,         KeyIndex{1},  0x01, {}},
    {"2",          "2",    2,     "Two.................",    2,   12,  9,      "2",     "2",               KeypadPicture::None,         KeyIndex{2},  0x02, {}},
    {"3",          "3",    3,     "Three..............",     3,   13,  10,     "3",     "3",               KeypadPicture::None,         KeyIndex{3},  0x03, {}},
    {"4",          "4",    4,     "Four.................",   4,   14,  11,     "4",     "4",               KeypadPicture::None,         KeyIndex{4},  0x04, {}},
    {"5",          "5",    5,     "Five.................",   5,   15,  12,     "5",     "5",               KeypadPicture::None,         KeyIndex{5},  0x05, {}},
    {"6",          "6",    6,     "Six...................",  6,   16,  13,     "6",     "6",               KeypadPicture::None,         KeyIndex{6},  0x06, {}},
    {"7",          "7",    7,     "Seven..............",     7,   17,  14,     "7",     "7",               KeypadPicture::None,         KeyIndex{7},  0x07, {}},
    {"8",          "8",    8,     "Eight................",   8,   18,  15,     "8",     "8",               KeypadPicture::None,         KeyIndex{8},  0x08, {}},
    {"9",          "9",    9,     "Nine.................",   9,   19,  16,     "9",     "9",               KeypadPicture::None,         KeyIndex{9},  0x09, {}},
    {"0",          "0",    10,    "Zero................",    10,  20,  18,     "0",     "0",               KeypadPicture::None,         KeyIndex{0},  0x00, {}},
    {"star",       "*",    13,    "Star.................",   21,  31,  17,     "*",     "Star",            KeypadPicture::None,         KeyIndex{10}, 0x0A, {}},
    {"hash",       "#",    14,    "#......................", 22,  32,  19,     "#",     "Hash",            KeypadPicture::None,         KeyIndex{11}, 0x0B, {}},
    {"left",       "",     15,    "Left..................",  23,  33,  4,      "",      "Left",            KeypadPicture::ChevronLeft,  KeyIndex{23}, 0x2E, {}},
    {"right",      "",     16,    "Right...............",    24,  34,  6,      "",      "Right",           KeypadPicture::ChevronRight, KeyIndex{24}, 0x2F, {}},
    {"up",         "",     17,    "Up...................",   25,  35,  2,      "",      "Up",              KeypadPicture::ChevronUp,    KeyIndex{21}, 0x2C, {}},
    {"down",       "",     18,    "Do...................",   26,  36,  7,      "",      "Down",            KeypadPicture::ChevronDown,  KeyIndex{22}, 0x2D, {}},
    {"center",     "",     19,    "center..............",    27,  37,  5,      "",      "Centre (select)", KeypadPicture::Dot,          KeyIndex{25}, 0x3D, {"centre", "select"}},
    {"soft-left",  "",     20,    "Soft-left............",   28,  38,  1,      "L",     "Left soft key",   KeypadPicture::None,         KeyIndex{12}, 0x0E, {}},
    {"soft-right", "",     21,    "Soft-right.........",     29,  39,  3,      "R",     "Right soft key",  KeypadPicture::None,         KeyIndex{14}, 0x0F, {}},
    {"red",        "",     22,    "Red.................",    30,  40,  21,     "",      "Red (end call)",  KeypadPicture::RedHandset,   KeyIndex{17}, 0x11, {}},
    {"green",      "",     23,    "Green..............",     41,  42,  20,     "",      "Green (call)",    KeypadPicture::GreenHandset, KeyIndex{16}, 0x12, {}},
    {"menu",       "",     26,    "Menu...............",     43,  44,  22,     "",      "Menu",            KeypadPicture::MenuBars,     KeyIndex{15}, 0x14, {}},
}};
// clang-format on

// Key indices that no key of the keypad sends, and the P2K key codes they still stand for.
struct KeylessIndex {
    KeyIndex keyIndex;
    std::uint8_t p2kCode;
};
inline constexpr std::array<KeylessIndex, 4> kKeylessIndices{{
    {KeyIndex{13}, 0x10},
    {KeyIndex{18}, 0x17},
    {KeyIndex{19}, 0x18},
    {KeyIndex{20}, 0x15},
}};

// The P2K key code of every key index, by index.
inline constexpr std::array<std::uint8_t, kKeyIndexCount> kP2KCodes = [] {
    std::array<std::uint8_t, kKeyIndexCount> codes{};
    for (const PhoneKey& key : kPhoneKeys) codes[toInt(key.keyIndex)] = key.p2kCode;
    for (const KeylessIndex& keyless : kKeylessIndices)
        codes[toInt(keyless.keyIndex)] = keyless.p2kCode;
    return codes;
}();

// Each of the 26 key indices is given exactly once, by a key or as keyless.
constexpr bool everyKeyIndexOnce() {
    std::array<int, kKeyIndexCount> uses{};
    for (const PhoneKey& key : kPhoneKeys) ++uses[toInt(key.keyIndex)];
    for (const KeylessIndex& keyless : kKeylessIndices) ++uses[toInt(keyless.keyIndex)];
    return std::all_of(uses.begin(), uses.end(), [](int n) { return n == 1; });
}
static_assert(everyKeyIndexOnce());

// Buttons, boxes, labels and P2K codes each name one key, so every lookup below is one to one.
constexpr bool eachNumberOnce(int (*of)(const PhoneKey&), int count) {
    std::array<int, 64> uses{};
    for (const PhoneKey& key : kPhoneKeys) ++uses[of(key)];
    return std::count(uses.begin(), uses.end(), 1) == count &&
           std::count(uses.begin(), uses.end(), 0) == static_cast<int>(uses.size()) - count;
}
static_assert(eachNumberOnce([](const PhoneKey& key) { return key.speedButton; }, kPhoneKeyCount));
static_assert(eachNumberOnce([](const PhoneKey& key) { return key.rowLabel; }, kPhoneKeyCount));
static_assert(eachNumberOnce([](const PhoneKey& key) { return int{key.p2kCode}; }, kPhoneKeyCount));

// The P2K key code of a key index; nothing for an index above 25.
constexpr std::optional<std::uint8_t> p2kCodeOf(KeyIndex index) {
    if (toInt(index) >= kKeyIndexCount) return std::nullopt;
    return kP2KCodes[static_cast<std::size_t>(toInt(index))];
}

// The key with this keypad button, P2K key code or name; none when no key has it.
constexpr const PhoneKey* keyOfButton(int speedButton) {
    for (const PhoneKey& key : kPhoneKeys) {
        if (key.speedButton == speedButton) return &key;
    }
    return nullptr;
}

constexpr const PhoneKey* keyOfP2KCode(std::uint8_t code) {
    for (const PhoneKey& key : kPhoneKeys) {
        if (key.p2kCode == code) return &key;
    }
    return nullptr;
}

constexpr const PhoneKey* keyNamed(std::string_view name) {
    for (const PhoneKey& key : kPhoneKeys) {
        if (key.name == name) return &key;
    }
    return nullptr;
}

// The Menu row's two boxes are the last ones; the main window dispatches the keys typed into
// the boxes before them, ComboBox1 to ComboBox42.
inline constexpr int kBoxesBeforeMenuRow = [] {
    const PhoneKey& menu = *keyNamed("menu");
    return std::min(menu.keyBox, menu.alternativeBox) - 1;
}();
static_assert(std::all_of(kPhoneKeys.begin(), kPhoneKeys.end(), [](const PhoneKey& key) {
    return key.name == "menu" || std::max(key.keyBox, key.alternativeBox) <= kBoxesBeforeMenuRow;
}));

// Hands every name of a key to emit: its name, its symbol where that differs, its aliases.
template <class Emit>
constexpr void forEachName(const PhoneKey& key, Emit emit) {
    emit(key.name);
    if (!key.symbol.empty() && key.symbol != key.name) emit(key.symbol);
    // By reference: GCC 12 refuses to copy an empty alias while it evaluates a constant.
    for (const std::string_view& alias : key.aliases) {
        if (!alias.empty()) emit(alias);
    }
}

// The key that has a name for which same(name, keyName) holds (by name, symbol or alias, as
// dialdeckctl takes them); none when no key is called so.
template <class Same>
constexpr const PhoneKey* keyCalled(std::string_view name, Same same) {
    for (const PhoneKey& key : kPhoneKeys) {
        bool found = false;
        forEachName(key, [&](std::string_view keyName) { found = found || same(name, keyName); });
        if (found) return &key;
    }
    return nullptr;
}

// The keys in key-index order.
inline constexpr std::array<const PhoneKey*, kPhoneKeyCount> kKeysByIndex = [] {
    std::array<const PhoneKey*, kPhoneKeyCount> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = &kPhoneKeys[i];
    std::sort(keys.begin(), keys.end(), [](const PhoneKey* a, const PhoneKey* b) {
        return toInt(a->keyIndex) < toInt(b->keyIndex);
    });
    return keys;
}();

}  // namespace dialdeck::phonekeys
