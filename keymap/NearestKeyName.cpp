#include "keymap/NearestKeyName.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "keymap/KeyNames.h"
#include "utf8/Utf8.h"

namespace dialdeck::keymap {

namespace {

// Letters of other alphabets, each with the Latin letter it stands for.
struct Letters {
    std::u32string_view from;
    std::string_view to;
};

// The letter each key of a US layout gives with the Russian (ЙЦУКЕН) and Ukrainian layouts and
// with the Greek one, lower and upper case.
constexpr std::array<Letters, 5> kSameKey{{
    {U"йцукенгшщзфывапролдячсмить", "qwertyuiopasdfghjklzxcvbnm"},
    {U"ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ", "QWERTYUIOPASDFGHJKLZXCVBNM"},
    {U"іІ", "sS"},  // Ukrainian, where Russian has ы
    {U"ςερτυθιοπασδφγηξκλζχψωβνμ", "wertyuiopasdfghjklzxcvbnm"},
    {U"ΕΡΤΥΘΙΟΠΑΣΔΦΓΗΞΚΛΖΧΨΩΒΝΜ", "ERTYUIOPASDFGHJKLZXCVBNM"},
}};

// Cyrillic and Greek letters that look like Latin ones.
constexpr std::array<Letters, 2> kLookAlike{{
    {U"АВЕКМНОРСТХЅІЈаеорсухѕіј", "ABEKMHOPCTXSIJaeopcyxsij"},
    {U"ΑΒΕΖΗΙΚΜΝΟΡΤΥΧοικν", "ABEZHIKMNOPTYXoikv"},
}};

constexpr bool pairedOneToOne(std::span<const Letters> table) {
    return std::all_of(table.begin(), table.end(), [](const Letters& letters) {
        return letters.from.size() == letters.to.size();
    });
}
static_assert(pairedOneToOne(kSameKey) && pairedOneToOne(kLookAlike));

std::optional<char> latinFor(std::span<const Letters> table, char32_t c) {
    for (const Letters& letters : table) {
        const std::size_t at = letters.from.find(c);
        if (at != std::u32string_view::npos) return letters.to[at];
    }
    return std::nullopt;
}

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u00A0';
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

// The text's characters without its blanks; a byte where no character starts stands for one
// that no table knows.
std::u32string charactersOf(std::string_view text) {
    std::u32string characters;
    for (std::size_t at = 0; at < text.size();) {
        const utf8::CodePoint point = utf8::decodeAt(text, at);
        const char32_t c = point.length == 0 ? U'\uFFFD' : point.code;
        at += std::max<std::size_t>(point.length, 1);
        if (!isBlank(c)) characters.push_back(c);
    }
    return characters;
}

// The characters in Latin letters, ASCII kept, the others through the table; nothing when one
// of them is in neither.
std::optional<std::string> inLatin(const std::u32string& characters,
                                   std::span<const Letters> table = {}) {
    std::string latin;
    for (char32_t c : characters) {
        if (c < 0x80) {
            latin.push_back(static_cast<char>(c));
        } else if (const std::optional<char> letter = latinFor(table, c)) {
            latin.push_back(*letter);
        } else {
            return std::nullopt;
        }
    }
    return latin;
}

// The key name that is this text but for letter case.
std::optional<std::string_view> nameInAnyCase(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string wanted = folded(*text);
    for (const KeyNameEntry& entry : kKeyNames) {
        if (folded(entry.name) == wanted) return entry.name;
    }
    return std::nullopt;
}

// Whether one character put in, left out or changed, or two neighbours swapped, makes one text
// the other.
bool oneSlipApart(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t at = 0;
    while (at < a.size() && a[at] == b[at]) ++at;
    if (a.size() < b.size()) return a.substr(at) == b.substr(at + 1);
    if (at == a.size()) return false;  // the same text
    const bool swapped = at + 1 < a.size() && a[at] == b[at + 1] && a[at + 1] == b[at] &&
                         a.substr(at + 2) == b.substr(at + 2);
    return swapped || a.substr(at + 1) == b.substr(at + 1);
}

}  // namespace

bool namesAKey(std::string_view boxText) {
    return std::any_of(kKeyNames.begin(), kKeyNames.end(), [boxText](const KeyNameEntry& entry) {
        return nameMatches(boxText, entry.name);
    });
}

std::optional<std::string_view> nearestKeyName(std::string_view boxText) {
    if (boxText.empty() || namesAKey(boxText)) return std::nullopt;
    const std::u32string characters = charactersOf(boxText);
    const std::optional<std::string> ascii = inLatin(characters);
    if (auto name = nameInAnyCase(ascii)) return name;
    if (auto name = nameInAnyCase(inLatin(characters, kSameKey))) return name;
    if (auto name = nameInAnyCase(inLatin(characters, kLookAlike))) return name;
    if (!ascii || ascii->empty()) return std::nullopt;
    // A slip of one character, when it can be only one name.
    std::optional<std::string_view> near;
    const std::string wanted = folded(*ascii);
    for (const KeyNameEntry& entry : kKeyNames) {
        if (!oneSlipApart(wanted, folded(entry.name))) continue;
        if (near) return std::nullopt;
        near = entry.name;
    }
    return near;
}

}  // namespace dialdeck::keymap
