/*
 * Turns a Qt key into a Windows virtual-key code, with no state kept between calls. The event
 * overload unpacks the event for the main one, which first settles whether the key is on the
 * keypad. Digits and the keypad's operators depend on that answer; the other keys share one table,
 * which both branches end in. A result of 0 means that the key has no code here.
 */
#include "app/KeyTranslation.h"

#include <QKeyEvent>

#include "keymap/VirtualKeys.h"

namespace dialdeck::app {

namespace vk = keymap::vk;

namespace {

// Keys whose code is the same whether or not they come from the keypad: with Num Lock off the
// keypad's arrows, Home, End and the rest give the same codes as the dedicated keys.
std::uint16_t sharedKeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Backspace:
            return vk::VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Key_Backtab, yet it is the same physical key.
        case Qt::Key_Backtab:
            return vk::VK_TAB;
        case Qt::Key_Clear:
            return vk::VK_CLEAR;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vk::VK_RETURN;
        case Qt::Key_Shift:
            return vk::VK_SHIFT;
        case Qt::Key_Control:
            return vk::VK_CONTROL;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return vk::VK_MENU;  // AltGr is the right Alt key
        case Qt::Key_Pause:
            return vk::VK_PAUSE;
        case Qt::Key_CapsLock:
            return vk::VK_CAPITAL;
        case Qt::Key_Escape:
            return vk::VK_ESCAPE;
        case Qt::Key_Space:
            return vk::VK_SPACE;
        case Qt::Key_PageUp:
            return vk::VK_PRIOR;
        case Qt::Key_PageDown:
            return vk::VK_NEXT;
        case Qt::Key_End:
            return vk::VK_END;
        case Qt::Key_Home:
            return vk::VK_HOME;
        case Qt::Key_Left:
            return vk::VK_LEFT;
        case Qt::Key_Up:
            return vk::VK_UP;
        case Qt::Key_Right:
            return vk::VK_RIGHT;
        case Qt::Key_Down:
            return vk::VK_DOWN;
        case Qt::Key_Print:
            return vk::VK_SNAPSHOT;
        case Qt::Key_Insert:
            return vk::VK_INSERT;
        case Qt::Key_Delete:
            return vk::VK_DELETE;
        case Qt::Key_Super_L:
            return vk::VK_LWIN;
        case Qt::Key_Super_R:
            return vk::VK_RWIN;
        case Qt::Key_Menu:
            return vk::VK_APPS;
        case Qt::Key_NumLock:
            return vk::VK_NUMLOCK;
        case Qt::Key_ScrollLock:
            return vk::VK_SCROLL;
        default:
            break;
    }
    // Both sides number these keys without gaps, so the offset carries over: F5 is VK_F1 + 4. F25
    // and above fall through to 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return static_cast<std::uint16_t>(vk::VK_F1 + (qtKey - Qt::Key_F1));
    }
    // Qt gives a letter the same key value with or without Shift, so one range covers both cases.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return static_cast<std::uint16_t>(vk::VK_A + (qtKey - Qt::Key_A));
    }
    // Punctuation ends here, and so would digits: callers must translate those first, since only
    // they know which row a digit came from.
    return 0;
}

// With Num Lock on, the 7 key arrives as Key_7 and becomes VK_NUMPAD0 + 7; with it off it arrives
// as Key_Home, matches no case here and gets VK_HOME from the shared table.
std::uint16_t keypadKeyOf(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return static_cast<std::uint16_t>(vk::VK_NUMPAD0 + (qtKey - Qt::Key_0));
    }
    switch (qtKey) {
        case Qt::Key_Asterisk:
            return vk::VK_MULTIPLY;
        case Qt::Key_Plus:
            return vk::VK_ADD;
        case Qt::Key_Minus:
            return vk::VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return vk::VK_DECIMAL;  // the keypad's decimal key, by locale
        case Qt::Key_Slash:
            return vk::VK_DIVIDE;
        default:
            return sharedKeyOf(qtKey);
    }
}

// The XKB keysyms of the keypad's keys, KP_Space to KP_Equal: KP_Enter is 0xff8d, KP_Home
// 0xff95 (Num Lock off), KP_Multiply 0xffaa, KP_0..KP_9 0xffb0..0xffb9.
constexpr std::uint32_t kFirstKeypadKeysym = 0xff80;
constexpr std::uint32_t kLastKeypadKeysym = 0xffbd;

// Both ends are inclusive: KP_5, 0xffb5, is inside, while the main Return key, 0xff0d, and a
// native key of 0 are outside.
bool isKeypadKeysym(std::uint32_t nativeVirtualKey) {
    return nativeVirtualKey >= kFirstKeypadKeysym && nativeVirtualKey <= kLastKeypadKeysym;
}

}  // namespace

// Either sign of the keypad is enough. The test must come before the digit range, because Qt uses
// the same value for both rows: Key_5 with keysym 0xffb5 gives VK_NUMPAD5, but without modifier or
// keypad keysym gives VK_5.
std::uint16_t virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers,
                           std::uint32_t nativeVirtualKey) {
    if (modifiers.testFlag(Qt::KeypadModifier) || isKeypadKeysym(nativeVirtualKey)) {
        return keypadKeyOf(qtKey);
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return static_cast<std::uint16_t>(vk::VK_0 + (qtKey - Qt::Key_0));
    }
    return sharedKeyOf(qtKey);
}

// Passes the native key along too; left at its default of 0, the modifier alone would tell a
// keypad key.
std::uint16_t virtualKeyOf(const QKeyEvent& event) {
    return virtualKeyOf(event.key(), event.modifiers(), event.nativeVirtualKey());
}

}  // namespace dialdeck::app
