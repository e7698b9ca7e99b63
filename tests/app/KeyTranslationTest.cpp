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

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::uint16_t virtualKey;
    std::optional<std::string_view> name;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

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

void expectKeys(const KeyCase* begin, const KeyCase* end) {
    for (const KeyCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(QKeySequence(c->key).toString().toStdString() + " modifiers " +
                     std::to_string(c->modifiers.toInt()));
        const std::uint16_t code = virtualKeyOf(c->key, c->modifiers);
        EXPECT_EQ(code, c->virtualKey);
        EXPECT_EQ(keymap::keyNameOf(code), c->name);
        const QKeyEvent event(QEvent::KeyPress, c->key, c->modifiers);
        EXPECT_EQ(virtualKeyOf(event), c->virtualKey);
    }
}

TEST(KeyTranslationTest, EveryNamedKeyGivesItsCode) {
    expectKeys(std::begin(kNamedKeys), std::end(kNamedKeys));
    // Each of the 32 names is reached by some key.
    std::set<std::string_view> names;
    for (const KeyCase& c : kNamedKeys) names.insert(*c.name);
    EXPECT_EQ(names.size(), keymap::kKeyNames.size());
}

TEST(KeyTranslationTest, UnnamedKeysGiveTheirCodeOrNone) {
    expectKeys(std::begin(kUnnamedKeys), std::end(kUnnamedKeys));
}

}  // namespace
}  // namespace dialdeck::app
