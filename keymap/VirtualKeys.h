/*
 * Gives key codes as typed 16-bit constants, naming only the first of each run of digits, letters
 * and function keys; the others are reached by adding an offset. The Windows headers define many
 * of these names as macros, which would break the declarations here if they were still defined
 * when this header is read.
 */
#pragma once

#include <cstdint>

// Windows virtual-key codes: the key codes that key-down events carry through Dialdeck.
namespace dialdeck::keymap::vk {

inline constexpr std::uint16_t VK_BACK = 0x08;
inline constexpr std::uint16_t VK_TAB = 0x09;
inline constexpr std::uint16_t VK_CLEAR = 0x0C;
inline constexpr std::uint16_t VK_RETURN = 0x0D;
inline constexpr std::uint16_t VK_SHIFT = 0x10;
inline constexpr std::uint16_t VK_CONTROL = 0x11;
inline constexpr std::uint16_t VK_MENU = 0x12;  // Alt
inline constexpr std::uint16_t VK_PAUSE = 0x13;
inline constexpr std::uint16_t VK_CAPITAL = 0x14;
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_SPACE = 0x20;
inline constexpr std::uint16_t VK_PRIOR = 0x21;  // Page Up
inline constexpr std::uint16_t VK_NEXT = 0x22;   // Page Down
inline constexpr std::uint16_t VK_END = 0x23;
inline constexpr std::uint16_t VK_HOME = 0x24;
inline constexpr std::uint16_t VK_LEFT = 0x25;
inline constexpr std::uint16_t VK_UP = 0x26;
inline constexpr std::uint16_t VK_RIGHT = 0x27;
inline constexpr std::uint16_t VK_DOWN = 0x28;
inline constexpr std::uint16_t VK_SNAPSHOT = 0x2C;
inline constexpr std::uint16_t VK_INSERT = 0x2D;
inline constexpr std::uint16_t VK_DELETE = 0x2E;
// The codes equal the ASCII digits, so '7' is VK_0 + 7, 0x37.
inline constexpr std::uint16_t VK_0 = 0x30;  // '0'..'9' follow
// Capitals only: 'Z' is VK_A + 25, 0x5A, whereas the character 'a', 0x61, has the value of number
// pad 1.
inline constexpr std::uint16_t VK_A = 0x41;  // 'A'..'Z' follow
inline constexpr std::uint16_t VK_LWIN = 0x5B;
inline constexpr std::uint16_t VK_RWIN = 0x5C;
inline constexpr std::uint16_t VK_APPS = 0x5D;
// Windows sends these while Num Lock is on; with it off, the same keys give codes such as VK_HOME
// and VK_LEFT.
inline constexpr std::uint16_t VK_NUMPAD0 = 0x60;  // VK_NUMPAD1..9 follow
inline constexpr std::uint16_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint16_t VK_ADD = 0x6B;
inline constexpr std::uint16_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint16_t VK_DECIMAL = 0x6E;
inline constexpr std::uint16_t VK_DIVIDE = 0x6F;
// Number n is VK_F1 + n - 1, so F24 is 0x87.
inline constexpr std::uint16_t VK_F1 = 0x70;  // VK_F2..VK_F24 follow
inline constexpr std::uint16_t VK_NUMLOCK = 0x90;
inline constexpr std::uint16_t VK_SCROLL = 0x91;

}  // namespace dialdeck::keymap::vk
