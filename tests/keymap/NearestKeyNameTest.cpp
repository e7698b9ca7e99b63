#include "keymap/NearestKeyName.h"

#include <gtest/gtest.h>

#include <string_view>

namespace dialdeck::keymap {
namespace {

// A box text and the key name it is taken for; empty where none is offered.
struct NearCase {
    std::string_view text;
    std::string_view nearest;
};
constexpr NearCase kCases[] = {
    // Names are exact: another case or a blank names no key, but is near one.
    {"f7", "F7"},
    {"NUM1", "Num1"},
    {"Num 5", "Num5"},
    {" Esc\t", "Esc"},
    {"ENTER", "Enter"},
    // Typed with a Russian, Ukrainian or Greek layout: the letters of the same keys.
    {"\xD0\x90"
     "7",
     "F7"},  // Cyrillic А, on the F key
    {"\xD0\xA2\xD0\xB3\xD1\x8C"
     "5",
     "Num5"},                                               // Тгь5
    {"\xD0\xAB\xD1\x80\xD1\x88\xD0\xB0\xD0\xB5", "Shift"},  // Ыршае
    {"\xD1\x96\xD0\xB7\xD1\x84\xD1\x81\xD1\x83", "Space"},  // Ukrainian ізфсу
    {"\xCE\x9D\xCE\xB8\xCE\xBC"
     "2",
     "Num2"},                                               // Greek Νθμ2
    {"\xCE\xA3\xCF\x80\xCE\xB1\xCF\x88\xCE\xB5", "Space"},  // Σπαψε
    // Look-alike letters, pasted from elsewhere.
    {"\xD0\x90lt", "Alt"},      // Cyrillic А, Latin lt
    {"\xCE\x95nter", "Enter"},  // Greek Ε
    // One slip, when only one name is that near.
    {"Nun5", "Num5"},
    {"Ctr", "Ctrl"},
    {"Rigth", "Right"},
    {"Rihgt", "Right"},
    {"Rgith", ""},  // two slips
    {"F13", ""},    // F1, F3 and F12 are all one away
    {"Num10", ""},  // Num1 and Num0
    // Key names, nothing and what is near no name.
    {"F7", ""},
    {"Num5", ""},
    {"", ""},
    {"   ", ""},
    {"Backspace", ""},
    {"\xD0\xA4"
     "1",
     ""},  // Ф1: the A key, and A1 names no key
    {"\xFF"
     "7",
     ""},  // not UTF-8
};

TEST(NearestKeyName, TakesCaseBlanksLayoutsLookAlikesAndOneSlip) {
    for (const NearCase& c : kCases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(nearestKeyName(c.text).value_or(""), c.nearest);
        EXPECT_EQ(namesAKey(c.text), c.text == "F7" || c.text == "Num5");
    }
}

}  // namespace
}  // namespace dialdeck::keymap
