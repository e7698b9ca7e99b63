/*
 * Checks how a Qt key press becomes a virtual-key code, and how that code becomes a key name. Two
 * tables of key, modifiers, expected code and expected name run through expectKeys, which tries
 * virtualKeyOf both with a bare key and modifiers and with a QKeyEvent, and passes the resulting
 * code on to keyNameOf. A third table adds the native key number an event carries and checks the
 * code only. The tables are constant and the tests share no other state, so they can run in any
 * order.
 */
#include "app/KeyTranslation.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <QKeyEvent>

#include "keymap/KeyNames.h"
#include "keymap/VirtualKeys.h"

namespace dialdeck::app {
namespace {

using namespace keymap::vk;

// One row for expectKeys: the first two fields are the input, the last two the expected results.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // 0 stands for a key that has no virtual-key code.
    std::uint16_t virtualKey;
    // nullopt is itself an expectation: keyNameOf must give no name for the code.
    std::optional<std::string_view> name;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
// Tells apart keys that share a Qt key: Key_5 with this flag is 0x65, without it 0x35.
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

// Every row needs a name, since EveryNamedKeyGivesItsCode dereferences it. The codes are plain
// numbers, so these expectations stay put if a constant in VirtualKeys.h changes.
const KeyCase kNamedKeys[] = {
    {Qt::Key_F1, kNone, 0x70, "F1"},
    {Qt::Key_F2, kNone, 0x71, "F2"},
    {Qt::Key_F3, kNone, 0x72, "F3"},
    {Qt::Key_F4, kNone, 0x73, "F4"},
    {Qt::Key_F5, kNone, 0x74, "F5"},
    {Qt::Key_F6, kNone, 0x75, "F6"},
    {Qt::Key_F7, kNone, 0x76, "F7"},
    {Qt::Key_F8, kNone, 0x77, "F8"},
    {Qt::Key_F9, kNone, 0x78, "F9"},
    {Qt::Key_F10, kNone, 0x79, "F10"},
    {Qt::Key_F11, kNone, 0x7A, "F11"},
    {Qt::Key_F12, kNone, 0x7B, "F12"},
    {Qt::Key_0, kPad, 0x60, "Num0"},
    {Qt::Key_1, kPad, 0x61, "Num1"},
    {Qt::Key_2, kPad, 0x62, "Num2"},
    {Qt::Key_3, kPad, 0x63, "Num3"},
    {Qt::Key_4, kPad, 0x64, "Num4"},
    {Qt::Key_5, kPad, 0x65, "Num5"},
    {Qt::Key_6, kPad, 0x66, "Num6"},
    {Qt::Key_7, kPad, 0x67, "Num7"},
    {Qt::Key_8, kPad, 0x68, "Num8"},
    {Qt::Key_9, kPad, 0x69, "Num9"},
    {Qt::Key_Shift, Qt::ShiftModifier, 0x10, "Shift"},
    {Qt::Key_Control, Qt::ControlModifier, 0x11, "Ctrl"},
    {Qt::Key_Alt, Qt::AltModifier, 0x12, "Alt"},
    {Qt::Key_AltGr, kNone, 0x12, "Alt"},
    {Qt::Key_Return, kNone, 0x0D, "Enter"},
    {Qt::Key_Enter, kPad, 0x0D, "Enter"},
    {Qt::Key_Escape, kNone, 0x1B, "Esc"},
    {Qt::Key_Space, kNone, 0x20, "Space"},
    {Qt::Key_Left, kNone, 0x25, "Left"},
    {Qt::Key_Up, kNone, 0x26, "Up"},
    {Qt::Key_Right, kNone, 0x27, "Right"},
    {Qt::Key_Down, kNone, 0x28, "Down"},
    // Modifiers held with a key do not change its code.
    {Qt::Key_F1, Qt::ShiftModifier | Qt::AltModifier, 0x70, "F1"},
    {Qt::Key_5, kPad | Qt::ShiftModifier, 0x65, "Num5"},
    // The keypad's arrows (Num Lock off) are the arrows.
    {Qt::Key_Left, kPad, 0x25, "Left"},
    {Qt::Key_Down, kPad, 0x28, "Down"},
};

// Two kinds of row: keys with a code that has no name, and keys whose code is 0. Key_Asterisk is
// in both, as VK_MULTIPLY with the keypad flag and as 0 without it.
const KeyCase kUnnamedKeys[] = {
    {Qt::Key_A, kNone, 0x41, std::nullopt},
    {Qt::Key_Z, Qt::ShiftModifier, 0x5A, std::nullopt},
    {Qt::Key_0, kNone, 0x30, std::nullopt},  // main-row digits are never NumN
    {Qt::Key_5, kNone, 0x35, std::nullopt},
    {Qt::Key_9, kNone, 0x39, std::nullopt},
    {Qt::Key_F13, kNone, 0x7C, std::nullopt},
    {Qt::Key_F24, kNone, 0x87, std::nullopt},
    {Qt::Key_Tab, kNone, VK_TAB, std::nullopt},
    {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB, std::nullopt},
    {Qt::Key_Backspace, kNone, VK_BACK, std::nullopt},
    {Qt::Key_Insert, kNone, VK_INSERT, std::nullopt},
    {Qt::Key_Delete, kNone, VK_DELETE, std::nullopt},
    {Qt::Key_Home, kNone, VK_HOME, std::nullopt},
    {Qt::Key_End, kPad, VK_END, std::nullopt},
    {Qt::Key_PageUp, kNone, VK_PRIOR, std::nullopt},
    {Qt::Key_PageDown, kNone, VK_NEXT, std::nullopt},
    {Qt::Key_Asterisk, kPad, VK_MULTIPLY, std::nullopt},
    {Qt::Key_Plus, kPad, VK_ADD, std::nullopt},
    {Qt::Key_Minus, kPad, VK_SUBTRACT, std::nullopt},
    {Qt::Key_Period, kPad, VK_DECIMAL, std::nullopt},
    {Qt::Key_Slash, kPad, VK_DIVIDE, std::nullopt},
    {Qt::Key_Clear, kPad, VK_CLEAR, std::nullopt},
    {Qt::Key_CapsLock, kNone, VK_CAPITAL, std::nullopt},
    {Qt::Key_NumLock, kNone, VK_NUMLOCK, std::nullopt},
    // Keys without a virtual-key code.
    {Qt::Key_Asterisk, kNone, 0, std::nullopt},
    {Qt::Key_Exclam, Qt::ShiftModifier, 0, std::nullopt},
    {Qt::Key_VolumeUp, kNone, 0, std::nullopt},
    {Qt::Key_unknown, kNone, 0, std::nullopt},
};

// Takes a half-open range, so tables of different lengths can share it.
void expectKeys(const KeyCase* begin, const KeyCase* end) {
    for (const KeyCase* c = begin; c != end; ++c) {
        // The expectations below do not stop the loop, so the trace has to say which row failed.
        SCOPED_TRACE(QKeySequence(c->key).toString().toStdString() + " modifiers " +
                     std::to_string(c->modifiers.toInt()));
        const std::uint16_t code = virtualKeyOf(c->key, c->modifiers);
        EXPECT_EQ(code, c->virtualKey);
        // Looks up the code just computed, not the expected one, so a wrong code can fail here as
        // well.
        EXPECT_EQ(keymap::keyNameOf(code), c->name);
        // An event built this way has a native virtual key of 0, so the event overload has only
        // the key and modifiers to go by and must agree with the other one.
        const QKeyEvent event(QEvent::KeyPress, c->key, c->modifiers);
        EXPECT_EQ(virtualKeyOf(event), c->virtualKey);
    }
}

TEST(KeyTranslationTest, EveryNamedKeyGivesItsCode) {
    expectKeys(std::begin(kNamedKeys), std::end(kNamedKeys));
    // Each of the 32 names is reached by some key.
    std::set<std::string_view> names;
    // The set drops repeats: Alt and AltGr both give "Alt", Return and Enter both give "Enter", so
    // the 38 rows leave 32 names. A name added to kKeyNames needs a row in the table, or the sizes
    // differ.
    for (const KeyCase& c : kNamedKeys) names.insert(*c.name);
    EXPECT_EQ(names.size(), keymap::kKeyNames.size());
}

TEST(KeyTranslationTest, UnnamedKeysGiveTheirCodeOrNone) {
    expectKeys(std::begin(kUnnamedKeys), std::end(kUnnamedKeys));
}

// Key events as each platform delivers them (seen with Qt 6.4): the native virtual key is the
// XKB keysym on X11 and Wayland, the virtual-key code on Windows, 0 offscreen. Wayland sets no
// KeypadModifier, X11 and Windows do.
struct PlatformKeyCase {
    // Only labels the trace; virtualKeyOf never receives it and must decide from the event alone.
    const char* platform;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t nativeVirtualKey;
    std::uint16_t virtualKey;
};

// Rows come in pairs that differ in one input. On Wayland, Key_5 without modifiers is 0x65 when
// the native key is 0xffb5 but 0x35 when it is 0x35; offscreen, where the native key is 0, the
// keypad flag alone decides.
const PlatformKeyCase kPlatformKeys[] = {
    {"wayland", Qt::Key_5, kNone, 0xffb5, VK_NUMPAD0 + 5},  // KP_5
    {"wayland", Qt::Key_0, kNone, 0xffb0, VK_NUMPAD0},
    {"wayland", Qt::Key_9, kNone, 0xffb9, VK_NUMPAD0 + 9},
    {"wayland", Qt::Key_5, Qt::ShiftModifier, 0xffb5, VK_NUMPAD0 + 5},
    {"wayland", Qt::Key_5, kNone, 0x35, VK_0 + 5},  // the main row's 5
    {"wayland", Qt::Key_Enter, kNone, 0xff8d, VK_RETURN},
    {"wayland", Qt::Key_Asterisk, kNone, 0xffaa, VK_MULTIPLY},
    {"wayland", Qt::Key_Asterisk, Qt::ShiftModifier, 0x2a, 0},  // Shift+8
    {"wayland", Qt::Key_Plus, kNone, 0xffab, VK_ADD},
    {"wayland", Qt::Key_Minus, kNone, 0xffad, VK_SUBTRACT},
    {"wayland", Qt::Key_Period, kNone, 0xffae, VK_DECIMAL},
    {"wayland", Qt::Key_Comma, kNone, 0xffac, VK_DECIMAL},  // KP_Separator: a decimal comma
    {"wayland", Qt::Key_Slash, kNone, 0xffaf, VK_DIVIDE},
    // Num Lock off: the keypad's Home, 5, Insert and arrows are the keys they stand for.
    {"wayland", Qt::Key_Home, kNone, 0xff95, VK_HOME},
    {"wayland", Qt::Key_Clear, kNone, 0xff9d, VK_CLEAR},  // KP_Begin
    {"wayland", Qt::Key_Insert, kNone, 0xff9e, VK_INSERT},
    {"wayland", Qt::Key_Down, kNone, 0xff99, VK_DOWN},
    {"xcb", Qt::Key_5, kPad, 0xffb5, VK_NUMPAD0 + 5},
    {"xcb", Qt::Key_5, kNone, 0x35, VK_0 + 5},
    {"xcb", Qt::Key_Enter, kPad, 0xff8d, VK_RETURN},
    {"xcb", Qt::Key_Home, kPad, 0xff95, VK_HOME},
    {"windows", Qt::Key_5, kPad, 0x65, VK_NUMPAD0 + 5},
    {"windows", Qt::Key_5, kNone, 0x35, VK_0 + 5},
    {"windows", Qt::Key_Home, kPad, 0x24, VK_HOME},
    {"windows", Qt::Key_F1, kNone, 0x70, VK_F1},
    {"offscreen", Qt::Key_5, kPad, 0, VK_NUMPAD0 + 5},
    {"offscreen", Qt::Key_5, kNone, 0, VK_0 + 5},
};

TEST(KeyTranslationTest, KeypadKeysAreKnownByWhatThePlatformSaysOfTheKey) {
    for (const PlatformKeyCase& c : kPlatformKeys) {
        SCOPED_TRACE(std::string(c.platform) + " " + QKeySequence(c.key).toString().toStdString() +
                     " native " + std::to_string(c.nativeVirtualKey));
        // The three numbers are scan code, native virtual key and native modifiers; the first and
        // last stay 0, so a result cannot depend on them.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, 0, c.nativeVirtualKey, 0);
        EXPECT_EQ(virtualKeyOf(event), c.virtualKey);
    }
}

}  // namespace
}  // namespace dialdeck::app
