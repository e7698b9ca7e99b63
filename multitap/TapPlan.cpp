/*
 * Works out the key presses and pauses that type a text on a multi-tap phone. planTyping splits
 * the text into characters, finds each in a map inverted from the layout, and gives up at the
 * first it cannot place. Only then does a second pass write the steps, carrying two pieces of
 * state: the case the phone is in, and the key whose letter is still open.
 */
#include "multitap/TapPlan.h"

#include <algorithm>
#include <map>

#include "usb/USBCtrls.h"
#include "utf8/Utf8.h"

namespace dialdeck::multitap {

namespace {

enum class Case { Any, Lower, Upper };

// Where a character sits: its key, how many presses reach it, and the case it needs.
struct Place {
    phonekeys::KeyIndex key{};
    std::size_t presses = 0;
    Case letterCase = Case::Any;
};

bool isLowerLetter(const std::string& character) {
    return character.size() == 1 && character[0] >= 'a' && character[0] <= 'z';
}

// A key with the characters a, b, c gives "c" three presses in lower case and "C" the same three
// in upper case. A character that is not an ASCII letter gets one place that fits either case.
std::map<std::string, Place> placesOf(const TapLayout& layout) {
    std::map<std::string, Place> places;
    for (const TapKey& entry : layout.keys) {
        for (std::size_t i = 0; i < entry.characters.size(); ++i) {
            const std::string& character = entry.characters[i];
            if (isLowerLetter(character)) {
                places[character] = {entry.key, i + 1, Case::Lower};
                places[usb::upperAscii(character)] = {entry.key, i + 1, Case::Upper};
            } else {
                places[character] = {entry.key, i + 1, Case::Any};
            }
        }
    }
    return places;
}

}  // namespace

// Pause is the one kind of step that touches no key, so presses of Right and of the case key are
// counted here.
std::size_t TapPlan::presses() const {
    return steps.size() - pauses();
}

std::size_t TapPlan::pauses() const {
    return static_cast<std::size_t>(
        std::count_if(steps.begin(), steps.end(),
                      [](const TapStep& step) { return step.kind == TapStep::Kind::Pause; }));
}

std::variant<TapPlan, Untypable> planTyping(std::string_view text, const TapLayout& layout,
                                            const TapOptions& options) {
    auto split = utf8::split(text);
    if (const auto* bad = std::get_if<utf8::NotUtf8>(&split)) {
        return Untypable{Untypable::Reason::NotUtf8, bad->position,
                         std::string(1, static_cast<char>(bad->byte))};
    }
    TapPlan plan;
    plan.characters = std::move(std::get<std::vector<std::string>>(split));

    const std::map<std::string, Place> places = placesOf(layout);
    const std::optional<phonekeys::KeyIndex> caseKey = layout.caseKey;
    // Every character is checked before the first step, so that nothing is half typed.
    std::vector<Place> placed;
    for (std::size_t i = 0; i < plan.characters.size(); ++i) {
        const auto it = places.find(plan.characters[i]);
        if (it == places.end()) {
            return Untypable{Untypable::Reason::NotInLayout, i, plan.characters[i]};
        }
        // Lower-case letters need no such test: the phone starts in lower case and leaves it only
        // for an upper-case letter. The case key is therefore known to be set wherever the second
        // pass uses it.
        if (it->second.letterCase == Case::Upper && !caseKey) {
            return Untypable{Untypable::Reason::NoCaseKey, i, plan.characters[i]};
        }
        placed.push_back(it->second);
    }

    auto endLetter = [&](std::size_t character) {
        TapStep step;
        step.character = character;
        if (options.advance == Advance::Right) {
            step.kind = TapStep::Kind::Advance;
            step.key = kAdvanceKey;
        } else {
            step.kind = TapStep::Kind::Pause;
            step.pauseMs = options.pauseMs;
        }
        plan.steps.push_back(step);
    };

    Case current = Case::Lower;
    std::optional<phonekeys::KeyIndex> pending;  // the key of the letter not yet done
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Place& place = placed[i];
        // Characters that fit either case leave `current` alone, so "A1B", with 1 such a
        // character, presses the case key once, before the A.
        if (place.letterCase != Case::Any && place.letterCase != current) {
            // The case key ends a pending letter as any other key does.
            current = place.letterCase;
            plan.steps.push_back(
                {current == Case::Upper ? TapStep::Kind::UpperCase : TapStep::Kind::LowerCase,
                 *caseKey, 0, i, false});
            pending.reset();
        }
        // With a and b on one key, "ab" becomes a press, the end of character 0, two presses and
        // the end of character 1. In "aB" the case key comes between and has emptied `pending`, so
        // nothing is added. It is also empty for the first character, which keeps i - 1 from
        // wrapping.
        if (pending == place.key) endLetter(i - 1);
        for (std::size_t n = 1; n <= place.presses; ++n) {
            plan.steps.push_back({TapStep::Kind::Press, place.key, 0, i, n == place.presses});
        }
        pending = place.key;
    }
    // An empty text leaves `pending` empty, so size() - 1 is not computed and the plan has no
    // steps.
    if (pending) endLetter(placed.size() - 1);
    return plan;
}

}  // namespace dialdeck::multitap
