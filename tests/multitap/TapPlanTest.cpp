// Text into key presses: which keys, how often, and where the case key, Right or a pause go.

#include <gtest/gtest.h>

#include "multitap/TapPlan.h"

namespace dialdeck::multitap {
namespace {

// An index that is not in the table becomes "?", so it stands out in the compared text instead of
// failing the lookup.
std::string_view nameOf(phonekeys::KeyIndex index) {
    for (const phonekeys::PhoneKey& key : phonekeys::kPhoneKeys) {
        if (key.keyIndex == index) return key.name;
    }
    return "?";
}

// The steps as words: a key's name per press, "pause" per pause; a character's presses run
// together ("444"), and a blank stands between characters and other steps.
std::string steps(std::string_view text, const TapOptions& options = {},
                  const TapLayout& layout = shippedLayout()) {
    // Text that cannot be typed becomes a fixed word that matches no expected plan, where std::get
    // would throw.
    const auto planned = planTyping(text, layout, options);
    if (!std::holds_alternative<TapPlan>(planned)) return "(untypable)";
    std::string words;
    for (const TapStep& step : std::get<TapPlan>(planned).steps) {
        if (step.kind == TapStep::Kind::Pause) {
            words += "pause" + std::to_string(step.pauseMs) + ' ';
            continue;
        }
        words += nameOf(step.key);
        // Only a press that does not yet complete its character goes without a blank, so the three
        // presses for l read "555" and the next character starts a new word.
        if (step.kind != TapStep::Kind::Press || step.completes) words += ' ';
    }
    // Drops the blank after the last step. An empty text has no steps, and pop_back on an empty
    // string is undefined.
    if (!words.empty()) words.pop_back();
    return words;
}

TEST(TapPlanTest, HelloWorldAsTheE161KeypadTypesIt) {
    // Star comes before H and again before e, to return to lower case. The two l share key 5 and
    // need a pause between them; o to the comma changes key and needs none. Default options give
    // the 1500 ms pause.
    EXPECT_EQ(steps("Hello, world"),
              "star 44 star 33 555 pause1500 555 666 11 0 9 666 777 555 3 pause1500");
    // Right stands in the same two places as the pauses did, and the 1500 goes unused.
    EXPECT_EQ(steps("Hello, world", {Advance::Right, 1500}),
              "star 44 star 33 555 right 555 666 11 0 9 666 777 555 3 right");
}

TEST(TapPlanTest, PausesOnlyBetweenLettersOnOneKeyAndAtTheEnd) {
    struct Case {
        const char* text;
        const char* steps;
    };
    // In "zz9" z is fourth on key 9 and the digit fifth, hence 9999 and 99999, with a pause after
    // each as all share the key. In "A1b" the 1 is the fourteenth character of its key and leaves
    // upper case on, so star comes only before b.
    const Case cases[] = {
        {"", ""},
        {"a", "2 pause700"},
        {"ab", "2 pause700 22 pause700"},
        {"ad", "2 3 pause700"},
        {"zz9", "9999 pause700 9999 pause700 99999 pause700"},
        {"a a", "2 0 2 pause700"},
        {"0", "00 pause700"},
        {"aA", "2 star 2 pause700"},  // the case key ends the letter: no pause
        {"AB", "star 2 pause700 22 pause700"},
        {"A1b", "star 2 11111111111111 star 22 pause700"},  // digits need no case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(steps(c.text, {Advance::Pause, 700}), c.steps) << c.text;
    }
}

// dialdeckctl's --case-key sets the layout's.
TEST(TapPlanTest, TheLayoutsCaseKeySwitchesTheCase) {
    TapLayout hashCase = shippedLayout();
    hashCase.caseKey = phonekeys::keyNamed("hash")->keyIndex;
    // Both letters are on key 2, yet no Right stands between them, because the hash that returns
    // to lower case already ends the A.
    EXPECT_EQ(steps("Ab", {Advance::Right, 1500}, hashCase), "hash 2 hash 22 right");
}

TEST(TapPlanTest, TheFirstCharacterThatCannotBeTypedAndWhy) {
    TapLayout noCase = shippedLayout();
    noCase.caseKey.reset();
    struct Case {
        std::string text;
        // A reference, so both layouts must be named variables that outlive the table of cases.
        const TapLayout& layout;
        Untypable::Reason reason;
        std::size_t position;
        std::string character;
    };
    const TapLayout shipped = shippedLayout();
    // The first case also holds a ~ further on, but the euro sign is the one reported. Positions
    // count characters, not bytes: \xff is at 1 although the character before it takes two bytes.
    // The first literal is split so that the c is not read as part of the hex escape.
    const Case cases[] = {
        {"ab\xe2\x82\xac"
         "c~",
         shipped, Untypable::Reason::NotInLayout, 2, "\xe2\x82\xac"},
        {"a\tb", shipped, Untypable::Reason::NotInLayout, 1, "\t"},
        {"\xc3\xa4\xff", shipped, Untypable::Reason::NotUtf8, 1, "\xff"},
        {"abC", noCase, Untypable::Reason::NoCaseKey, 2, "C"},
    };
    for (const Case& c : cases) {
        const auto planned = planTyping(c.text, c.layout, {});
        const auto* untypable = std::get_if<Untypable>(&planned);
        ASSERT_NE(untypable, nullptr) << c.text;
        EXPECT_EQ(untypable->reason, c.reason) << c.text;
        EXPECT_EQ(untypable->position, c.position) << c.text;
        EXPECT_EQ(untypable->character, c.character) << c.text;
    }
    // A layout without a case key still types text that is all lower case.
    EXPECT_TRUE(std::holds_alternative<TapPlan>(planTyping("ab", noCase, {})));
}

}  // namespace
}  // namespace dialdeck::multitap
