#pragma once

#include <cstdint>
#include <functional>

#include "keymap/AssignmentBoxes.h"

namespace dialdeck::keymap {

// The key-down handler: clicks, in the order of the assignment table's rows (the phone key
// catalogue's order), the button of every row whose Key box or Alternative box holds the
// pressed key's name, at most once per row. Box texts are read anew at each test, so whatever a
// click changes is seen by the rows after it. Key is left as it is so that the focused control
// still gets the key.
void FormKeyDown(std::uint16_t& Key, const AssignmentBoxes& boxes,
                 const std::function<void(int speedButton)>& clickButton);

}  // namespace dialdeck::keymap
