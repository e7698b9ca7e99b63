/*
 * Turns a key code into its name, then clicks the button of each row with a box holding it.
 */
#include "keymap/KeyDispatch.h"

#include <optional>

#include "keymap/KeyNames.h"
#include "phonekeys/PhoneKeys.h"

namespace dialdeck::keymap {

void FormKeyDown(std::uint16_t& Key, const AssignmentBoxes& boxes,
                 const std::function<void(int speedButton)>& clickButton) {
    const std::optional<std::string_view> name = keyNameOf(Key);
    if (!name) return;
    for (const phonekeys::PhoneKey& row : phonekeys::kPhoneKeys) {
        // One joined test, so a row with the name in both boxes clicks once.
        if (nameMatches(boxes.boxText(row.keyBox), *name) ||
            nameMatches(boxes.boxText(row.alternativeBox), *name)) {
            clickButton(row.speedButton);
        }
    }
}

}  // namespace dialdeck::keymap
