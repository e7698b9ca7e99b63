#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "multitap/TapLayout.h"

namespace dialdeck::multitap {

// The pause after which a phone takes another press of the same key as a new letter.
inline constexpr std::uint32_t kDefaultPauseMs = 1500;

// How two letters on one key are kept apart: by waiting out the phone's pause, or by a press
// of Right, which ends the letter at once.
enum class Advance { Pause, Right };

struct TapOptions {
    Advance advance = Advance::Pause;
    std::uint32_t pauseMs = kDefaultPauseMs;
};

// One step of typing: a key press, or a pause.
struct TapStep {
    enum class Kind {
        Press,      // a press toward the character at `character`
        UpperCase,  // a press of the case key: upper case from here
        LowerCase,  // a press of the case key: lower case from here
        Advance,    // a press of Right: the letter before it is done
        Pause,      // a wait of pauseMs: the letter before it is done
    };
    Kind kind = Kind::Press;
    phonekeys::KeyIndex key{};  // every kind but Pause
    std::uint32_t pauseMs = 0;  // Pause
    std::size_t character = 0;  // the position (0-based) of the character it types or ends
    bool completes = false;     // Press: the last press of its character
};

struct TapPlan {
    std::vector<std::string> characters;  // the text, one UTF-8 character each
    std::vector<TapStep> steps;

    std::size_t presses() const;
    std::size_t pauses() const;
};

// A character the layout cannot type.
struct Untypable {
    enum class Reason {
        NotUtf8,      // the text is not UTF-8 there; `character` is the byte
        NotInLayout,  // no key has it
        NoCaseKey,    // an upper-case letter, and no case key
    };
    Reason reason = Reason::NotInLayout;
    std::size_t position = 0;  // 0-based, in characters
    std::string character;
};

// The steps that type `text` on a phone in multi-tap entry that has no letter pending and
// starts in lower case: each character its key pressed once per place in the key's cycle; the
// case key where a letter needs the other case than the one before; and between two
// characters on one key, and after the last, the pause or Right, so that the phone has taken
// every letter when the steps end. Nothing when some character cannot be typed: the first such.
std::variant<TapPlan, Untypable> planTyping(std::string_view text, const TapLayout& layout,
                                            const TapOptions& options);

}  // namespace dialdeck::multitap
