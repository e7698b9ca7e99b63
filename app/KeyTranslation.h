#pragma once

#include <cstdint>

#include <Qt>

class QKeyEvent;

namespace dialdeck::app {

// The Windows virtual-key code of a Qt key, from the key and its modifiers alone (the native
// key code is 0 under some platforms, and an X keysym, not a virtual-key code, under others).
// Keypad keys carry Qt::KeypadModifier: their digits become VK_NUMPAD0..9, never the main-row
// digits. Keys without a code give 0.
std::uint16_t virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
std::uint16_t virtualKeyOf(const QKeyEvent& event);

}  // namespace dialdeck::app
