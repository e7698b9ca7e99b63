#pragma once

#include <optional>
#include <string_view>

namespace dialdeck::keymap {

// Whether a box text is one of the key names, exactly: only such a box ever matches a key.
bool namesAKey(std::string_view boxText);

// The key name that a UTF-8 box text naming no key most likely was meant to be, so that the
// window can say so: the same name in other letter case or with blanks ("f7", "Num 5"); typed
// with a Russian, Ukrainian or Greek layout active, which puts other letters on the same keys
// ("А7" in Cyrillic for "F7", "Тгь5" for "Num5"); written with look-alike Cyrillic or Greek
// letters ("Аlt"); or, failing those, the one name a single slip away: a character put in, left
// out or changed, or two swapped ("Nun5", "Rigth"). Nothing for an empty text, a key name, or a
// text no name is that near to (or two names are).
std::optional<std::string_view> nearestKeyName(std::string_view boxText);

}  // namespace dialdeck::keymap
