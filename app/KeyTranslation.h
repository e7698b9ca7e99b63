#pragma once

#include <cstdint>

#include <Qt>

class QKeyEvent;

namespace dialdeck::app {

// The Windows virtual-key code of a Qt key. A keypad key is known by Qt::KeypadModifier or by
// what the platform says of the key itself: the XKB keysym that the X11, Wayland and libinput
// platforms give as the native virtual key (KP_0..KP_9, KP_Enter, KP_Multiply, ...), since
// Qt's Wayland platform sets no KeypadModifier. Windows gives its own virtual-key code there,
// always below the keysyms of the keypad, and sets the modifier; offscreen gives 0. Keypad
// digits become VK_NUMPAD0..9, never the main-row digits. Keys without a code give 0.
std::uint16_t virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers,
                           std::uint32_t nativeVirtualKey = 0);
std::uint16_t virtualKeyOf(const QKeyEvent& event);

}  // namespace dialdeck::app
