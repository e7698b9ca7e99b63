/*
 * Finds a key's name by scanning kKeyNames and compares box texts with it.
 */
#include "keymap/KeyNames.h"

namespace dialdeck::keymap {

std::optional<std::string_view> keyNameOf(std::uint16_t virtualKey) {
    for (const KeyNameEntry& entry : kKeyNames) {
        if (entry.virtualKey == virtualKey) return entry.name;
    }
    return std::nullopt;
}

bool nameMatches(std::string_view boxText, std::string_view keyName) {
    // An empty box matches no name in the table.
    return boxText == keyName;
}

}  // namespace dialdeck::keymap
