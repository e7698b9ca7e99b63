#include "ctl/KeyNames.h"

#include <array>
#include <string>

#include "usb/USBCtrls.h"

namespace dialdeck::ctl {

namespace {

using phonekeys::forEachName;
using phonekeys::PhoneKey;

constexpr std::size_t kNameCount = [] {
    std::size_t count = 0;
    for (const PhoneKey& key : phonekeys::kPhoneKeys) forEachName(key, [&](auto) { ++count; });
    return count;
}();

constexpr std::array<PhoneKeyName, kNameCount> kNames = [] {
    std::array<PhoneKeyName, kNameCount> names{};
    std::size_t at = 0;
    for (const PhoneKey& key : phonekeys::kPhoneKeys) {
        forEachName(key, [&](std::string_view name) { names[at++] = {name, key.keyIndex}; });
    }
    return names;
}();

// Hands the summary to emit piece by piece: the digits (the keys named by their symbol) as one
// range, then the other keys that type a symbol by name and by symbol, then the rest by name;
// each group in key-index order. Aliases are left out.
template <class Emit>
constexpr void summaryPieces(Emit emit) {
    std::string_view firstDigit;
    std::string_view lastDigit;
    for (const PhoneKey* key : phonekeys::kKeysByIndex) {
        if (key->symbol != key->name) continue;
        if (firstDigit.empty()) firstDigit = key->name;
        lastDigit = key->name;
    }
    emit(firstDigit);
    emit("-");
    emit(lastDigit);
    auto word = [&](std::string_view text) {
        emit(" ");
        emit(text);
    };
    auto typesOtherSymbol = [](const PhoneKey* key) {
        return !key->symbol.empty() && key->symbol != key->name;
    };
    for (const PhoneKey* key : phonekeys::kKeysByIndex) {
        if (typesOtherSymbol(key)) word(key->name);
    }
    for (const PhoneKey* key : phonekeys::kKeysByIndex) {
        if (typesOtherSymbol(key)) word(key->symbol);
    }
    for (const PhoneKey* key : phonekeys::kKeysByIndex) {
        if (key->symbol.empty()) word(key->name);
    }
}

constexpr std::size_t kSummaryLength = [] {
    std::size_t length = 0;
    summaryPieces([&](std::string_view piece) { length += piece.size(); });
    return length;
}();

constexpr std::array<char, kSummaryLength> kSummary = [] {
    std::array<char, kSummaryLength> text{};
    std::size_t at = 0;
    summaryPieces([&](std::string_view piece) {
        for (char c : piece) text[at++] = c;
    });
    return text;
}();

}  // namespace

std::span<const PhoneKeyName> phoneKeyNames() {
    return kNames;
}

std::optional<phonekeys::KeyIndex> findPhoneKey(std::string_view name) {
    const PhoneKey* key = phonekeys::keyCalled(name, usb::sameIgnoringCase);
    if (key == nullptr) return std::nullopt;
    return key->keyIndex;
}

std::string phoneKeyNameSummary() {
    return std::string(kSummary.begin(), kSummary.end());
}

}  // namespace dialdeck::ctl
