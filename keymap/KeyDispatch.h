#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "keymap/AssignmentBoxes.h"

namespace dialdeck::keymap {

// One phone key: the boxes that name its computer keys and the keypad button a match clicks.
struct DispatchRow {
    std::string_view row;  // first word of the row's caption
    int keyBox;            // ComboBox number of the "Key:" column
    int alternativeBox;    // ComboBox number of the "Alternative:" column
    int speedButton;       // SpeedButton number
};

// In the order the rows are tested, top to bottom as the window shows them.
// clang-format off
inline constexpr std::array<DispatchRow, 22> kDispatchRows{{
    {"One",         1, 11,  8},
    {"Two",         2, 12,  9},
    {"Three",       3, 13, 10},
    {"Four",        4, 14, 11},
    {"Five",        5, 15, 12},
    {"Six",         6, 16, 13},
    {"Seven",       7, 17, 14},
    {"Eight",       8, 18, 15},
    {"Nine",        9, 19, 16},
    {"Zero",       10, 20, 18},
    {"Star",       21, 31, 17},
    {"#",          22, 32, 19},
    {"Left",       23, 33,  4},
    {"Right",      24, 34,  6},
    {"Up",         25, 35,  2},
    {"Do",         26, 36,  7},
    {"center",     27, 37,  5},
    {"Soft-left",  28, 38,  1},
    {"Soft-right", 29, 39,  3},
    {"Red",        30, 40, 21},
    {"Green",      41, 42, 20},
    {"Menu",       43, 44, 22},
}};
// clang-format on

// The key-down handler: clicks, in table order, the button of every row whose Key box or
// Alternative box holds the pressed key's name, at most once per row. Box texts are read anew
// at each test, so whatever a click changes is seen by the rows after it. Key is left as it
// is so that the focused control still gets the key.
void FormKeyDown(std::uint16_t& Key, const AssignmentBoxes& boxes,
                 const std::function<void(int speedButton)>& clickButton);

}  // namespace dialdeck::keymap
