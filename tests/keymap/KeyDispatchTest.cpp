/*
 * Presses keys against a set of fake key boxes and checks which buttons get clicked and in what
 * order. A test writes key names into the boxes, press() sends one key-down through FormKeyDown,
 * and the callback gathers the button numbers it is given. The rows are compared with kRows, a
 * second copy of the table, so an order changed in one place alone shows up as a failure.
 */
#include "keymap/KeyDispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Fakes.h"
#include "keymap/VirtualKeys.h"

namespace dialdeck::keymap {
namespace {

using testing::FakeBoxes;

// Rows in their test order, written out independently of the code: Key box, Alternative box,
// SpeedButton.
struct Row {
    int keyBox, alternativeBox, button;
};
// The order of the rows is the order of the clicks and follows neither box nor button numbers:
// boxes 30 and 40 come before 41. Boxes 1 to 44 and buttons 1 to 22 each appear once.
constexpr Row kRows[] = {
    {1, 11, 8},  {2, 12, 9},   {3, 13, 10},  {4, 14, 11},  {5, 15, 12},  {6, 16, 13},
    {7, 17, 14}, {8, 18, 15},  {9, 19, 16},  {10, 20, 18}, {21, 31, 17}, {22, 32, 19},
    {23, 33, 4}, {24, 34, 6},  {25, 35, 2},  {26, 36, 7},  {27, 37, 5},  {28, 38, 1},
    {29, 39, 3}, {30, 40, 21}, {41, 42, 20}, {43, 44, 22},
};

class KeyDispatchTest : public ::testing::Test {
  protected:
    // The buttons one key-down clicks, in order.
    std::vector<int> press(std::uint16_t key) {
        std::vector<int> clicked;
        const std::uint16_t before = key;
        FormKeyDown(key, boxes, [&](int button) {
            clicked.push_back(button);
            // An empty std::function throws when called, so the hook runs only where a test has
            // set it.
            if (onClick) onClick(button);
        });
        EXPECT_EQ(before, key);  // the focused control still gets the key
        return clicked;
    }

    FakeBoxes boxes;
    std::function<void(int)> onClick;
};

using Clicks = std::vector<int>;

TEST_F(KeyDispatchTest, EachRowClicksItsOwnButtonFromEitherBox) {
    for (const Row& row : kRows) {
        for (int box : {row.keyBox, row.alternativeBox}) {
            boxes = FakeBoxes{};
            boxes.texts[box] = "F7";
            EXPECT_EQ(Clicks{row.button}, press(vk::VK_F1 + 6)) << "box " << box;
        }
    }
}

TEST_F(KeyDispatchTest, RowsClickInTableOrderAndOnceEach) {
    // Both boxes of all 22 rows hold the key, so 44 boxes match but only 22 clicks may come.
    for (int box = 1; box <= kBoxCount; ++box) boxes.texts[box] = "Num5";
    Clicks all;
    for (const Row& row : kRows) all.push_back(row.button);
    EXPECT_EQ(all, press(vk::VK_NUMPAD0 + 5));
}

TEST_F(KeyDispatchTest, ExamplesOfOneKeyInSeveralRows) {
    boxes.texts[1] = "F1";
    EXPECT_EQ(Clicks{8}, press(vk::VK_F1));  // One
    boxes.texts[11] = "F1";
    EXPECT_EQ(Clicks{8}, press(vk::VK_F1));  // both boxes of One: still once
    boxes.texts[1] = "";
    boxes.texts[2] = "F1";
    EXPECT_EQ((Clicks{8, 9}), press(vk::VK_F1));  // One's Alternative, then Two's Key

    boxes = FakeBoxes{};
    boxes.texts[41] = "F1";                         // Green
    boxes.texts[40] = "F1";                         // Red's Alternative
    EXPECT_EQ((Clicks{21, 20}), press(vk::VK_F1));  // Red comes before Green

    boxes = FakeBoxes{};
    boxes.texts[43] = "F4";  // Menu takes part like any other row
    EXPECT_EQ(Clicks{22}, press(vk::VK_F1 + 3));
}

TEST_F(KeyDispatchTest, ModifiersAreKeysOfTheirOwn) {
    boxes.texts[21] = "Shift";  // Star
    boxes.texts[1] = "F1";      // One
    EXPECT_EQ(Clicks{17}, press(vk::VK_SHIFT));
    EXPECT_EQ(Clicks{8}, press(vk::VK_F1));
    boxes.texts[22] = "Alt";
    boxes.texts[23] = "Ctrl";
    EXPECT_EQ(Clicks{19}, press(vk::VK_MENU));
    EXPECT_EQ(Clicks{4}, press(vk::VK_CONTROL));
}

TEST_F(KeyDispatchTest, NearMissesAndUnnamedKeysClickNothing) {
    const char* nearMisses[] = {"f1", "F1 ", " F1", "F 1", "NUM5", "Num 5", "5", "Tab", "A"};
    // The nine texts are dealt out in turn, so each stands in four or five of the 44 boxes. The
    // Tab and A keys click nothing even with "Tab" and "A" in boxes, since those keys have no
    // name.
    for (int box = 1; box <= kBoxCount; ++box) {
        boxes.texts[box] = nearMisses[static_cast<std::size_t>(box) % std::size(nearMisses)];
    }
    EXPECT_EQ(Clicks{}, press(vk::VK_F1));
    EXPECT_EQ(Clicks{}, press(vk::VK_NUMPAD0 + 5));
    for (std::uint16_t key : {std::uint16_t{vk::VK_0 + 5}, std::uint16_t{vk::VK_A}, vk::VK_TAB,
                              vk::VK_BACK, vk::VK_DELETE}) {
        EXPECT_EQ(Clicks{}, press(key)) << key;
    }
    EXPECT_EQ(Clicks{}, press(vk::VK_F1 + 12));  // F13
}

// Row One's click fills box 2 while the same key-down is still being handled. Texts copied before
// the first click would give only 8.
TEST_F(KeyDispatchTest, BoxesAreReadAnewAfterEachClick) {
    boxes.texts[1] = "Up";
    onClick = [&](int button) {
        if (button == 8) boxes.texts[2] = "Up";  // a click that assigns the key to row Two
    };
    EXPECT_EQ((Clicks{8, 9}), press(vk::VK_UP));
}

}  // namespace
}  // namespace dialdeck::keymap
