#pragma once

#include <array>
#include <string_view>

#include "app/Pictures.h"
#include "phonekeys/PhoneKeys.h"

namespace dialdeck::app {

// One button of the on-screen keypad: SpeedButton<number>, the key index its click sends, and
// where it stands inside the "Telephone keyboard" group. A button has a caption or a picture.
struct KeypadButton {
    int number;
    phonekeys::KeyIndex keyIndex;
    int left;
    int top;
    std::string_view caption;
    std::string_view spokenName;  // its accessible name
    KeypadPicture picture;
};

inline constexpr int kKeypadButtonCount = phonekeys::kPhoneKeyCount;
inline constexpr int kKeypadButtonSize = 30;

namespace detail {

struct KeypadPlace {
    int left;
    int top;
};

// Where each button stands, in SpeedButton order. The last row stands at 247, a pixel above the
// 32-pixel step.
// clang-format off
inline constexpr std::array<KeypadPlace, kKeypadButtonCount> kKeypadPlaces{{
    {16, 24}, {48, 56}, {80, 24}, {16, 88}, {48, 88}, {80, 88}, {48, 120},
    {16, 152}, {48, 152}, {80, 152}, {16, 184}, {48, 184}, {80, 184}, {16, 216}, {48, 216},
    {80, 216}, {16, 247}, {48, 247}, {80, 247}, {16, 56}, {80, 56}, {48, 24},
}};
// clang-format on

}  // namespace detail

// In SpeedButton order: the places above with the phone key of each button.
inline constexpr std::array<KeypadButton, kKeypadButtonCount> kKeypadButtons = [] {
    std::array<KeypadButton, kKeypadButtonCount> buttons{};
    for (int number = 1; number <= kKeypadButtonCount; ++number) {
        const phonekeys::PhoneKey& key = *phonekeys::keyOfButton(number);
        const detail::KeypadPlace& place = detail::kKeypadPlaces[number - 1];
        buttons[number - 1] = {number,      key.keyIndex,   place.left, place.top,
                               key.caption, key.spokenName, key.picture};
    }
    return buttons;
}();

}  // namespace dialdeck::app
