#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "phonekeys/PhoneKeys.h"

namespace dialdeck::multitap {

// One phone key of a layout: the characters its presses cycle through, the first press
// giving the first. Each character is one UTF-8 character; letters are in lower case.
struct TapKey {
    phonekeys::KeyIndex key{};
    std::vector<std::string> characters;
};

// Which characters the phone types with which keys in its multi-tap ("Tap") text entry, and
// the key that switches between lower and upper case.
struct TapLayout {
    std::vector<TapKey> keys;
    std::optional<phonekeys::KeyIndex> caseKey;

    // The layout's entry for a key; none when the key types nothing.
    const TapKey* find(phonekeys::KeyIndex key) const;
};

// Right ends the letter being composed; it never types one.
inline constexpr phonekeys::KeyIndex kAdvanceKey = phonekeys::keyNamed("right")->keyIndex;

// What is wrong with a layout table, and on which line (1-based; 0: the table as a whole).
struct LayoutError {
    std::size_t line = 0;
    std::string message;  // UTF-8; bytes of the table it quotes are escaped as \xHH
};

// Reads a layout table: one line per key, its name as dialdeckctl takes it (any case), then its
// characters separated by blanks, "space" for a space; "case-key KEY" names the case key; a
// line that begins with # is a comment. LF or CR LF line breaks. A key or a character given
// twice, a key without characters, a word that is not one character, an upper-case letter,
// Right as a key that types or switches case, characters on a key that works the phone rather
// than its text (red, green, menu, the soft keys), and a table without keys are errors. A UTF-8
// byte order mark before the first line is skipped.
std::variant<TapLayout, LayoutError> parseTapLayout(std::string_view table);

// The table that ships with Dialdeck (data/multitap.txt), and that table read.
std::string_view shippedLayoutTable();
TapLayout shippedLayout();

}  // namespace dialdeck::multitap
