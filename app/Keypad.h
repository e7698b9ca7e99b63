#pragma once

#include <array>
#include <cstdint>

#include "app/Pictures.h"

namespace dialdeck::app {

// One button of the on-screen keypad: SpeedButton<number>, the key index its click sends, and
// where it stands inside the "Telephone keyboard" group. A button has a caption or a picture.
struct KeypadButton {
    int number;
    std::uint8_t keyIndex;
    int left;
    int top;
    const char* caption;
    KeypadPicture picture;
};

inline constexpr int kKeypadButtonCount = 22;
inline constexpr int kKeypadButtonSize = 30;

// In SpeedButton order. The last row stands at 247, a pixel above the 32-pixel step.
inline constexpr std::array<KeypadButton, kKeypadButtonCount> kKeypadButtons{{
    {1, 12, 16, 24, "L", KeypadPicture::None},
    {2, 21, 48, 56, "", KeypadPicture::ChevronUp},
    {3, 14, 80, 24, "R", KeypadPicture::None},
    {4, 23, 16, 88, "", KeypadPicture::ChevronLeft},
    {5, 25, 48, 88, "", KeypadPicture::Dot},
    {6, 24, 80, 88, "", KeypadPicture::ChevronRight},
    {7, 22, 48, 120, "", KeypadPicture::ChevronDown},
    {8, 1, 16, 152, "1", KeypadPicture::None},
    {9, 2, 48, 152, "2", KeypadPicture::None},
    {10, 3, 80, 152, "3", KeypadPicture::None},
    {11, 4, 16, 184, "4", KeypadPicture::None},
    {12, 5, 48, 184, "5", KeypadPicture::None},
    {13, 6, 80, 184, "6", KeypadPicture::None},
    {14, 7, 16, 216, "7", KeypadPicture::None},
    {15, 8, 48, 216, "8", KeypadPicture::None},
    {16, 9, 80, 216, "9", KeypadPicture::None},
    {17, 10, 16, 247, "*", KeypadPicture::None},
    {18, 0, 48, 247, "0", KeypadPicture::None},
    {19, 11, 80, 247, "#", KeypadPicture::None},
    {20, 16, 16, 56, "", KeypadPicture::GreenHandset},
    {21, 17, 80, 56, "", KeypadPicture::RedHandset},
    {22, 15, 48, 24, "", KeypadPicture::MenuBars},
}};

}  // namespace dialdeck::app
