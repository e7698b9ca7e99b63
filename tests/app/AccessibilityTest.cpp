// What a screen reader learns of the window through Qt's accessibility interfaces: the keypad
// buttons by their phone keys, the assignment boxes by their rows, the status lines' changes.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using testing::FormFixture;

struct ButtonCase {
    int button;
    int keyIndex;
    const char* name;
};
const ButtonCase kButtons[] = {
    {1, 12, "Left soft key"},
    {22, 15, "Menu"},
    {3, 14, "Right soft key"},
    {20, 16, "Green (call)"},
    {2, 21, "Up"},
    {21, 17, "Red (end call)"},
    {4, 23, "Left"},
    {5, 25, "Centre (select)"},
    {6, 24, "Right"},
    {7, 22, "Down"},
    {8, 1, "1"},
    {9, 2, "2"},
    {10, 3, "3"},
    {11, 4, "4"},
    {12, 5, "5"},
    {13, 6, "6"},
    {14, 7, "7"},
    {15, 8, "8"},
    {16, 9, "9"},
    {17, 10, "Star"},
    {18, 0, "0"},
    {19, 11, "Hash"},
};

class AccessibilityTest : public ::testing::Test, public FormFixture {};

TEST_F(AccessibilityTest, KeypadButtonsAreNamedAfterTheirKeysAndPressLikeAClick) {
    TForm1& form = makeForm();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const ButtonCase& c : kButtons) {
        SCOPED_TRACE(c.name);
        QToolButton* button = form.speedButton(c.button);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::Button);
        EXPECT_EQ(spoken->text(QAccessible::Name), QString::fromLatin1(c.name));

        QAccessibleActionInterface* actions = spoken->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        clicks.clear();
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !clicks.empty(); }, 2000));
        EXPECT_EQ(clicks, std::vector<int>{c.keyIndex});
    }
}

// On Linux the name of an editable box is its text: the row comes in the description, which
// says it whatever the box holds, empty or not.
TEST_F(AccessibilityTest, EachBoxSaysItsRowAndWhichOfTheTwoItIs) {
    TForm1& form = makeForm();
    const struct {
        int box;
        const char* description;
    } cases[] = {
        {1, "1, key"},
        {11, "1, alternative"},
        {10, "0, key"},
        {31, "Star, alternative"},
        {26, "Down, key"},
        {37, "Centre (select), alternative"},
        {41, "Green (call), key"},
        {40, "Red (end call), alternative"},
        {44, "Menu, alternative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        QComboBox* box = form.comboBox(c.box);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(spoken, nullptr);
        for (const QString& text :
             {QString(), QStringLiteral("Num1"), QStringLiteral("Adjustments")}) {
            box->setEditText(text);
            // A text that names no key adds why to the row (see NoKeyNameTest).
            EXPECT_TRUE(spoken->text(QAccessible::Description)
                            .startsWith(QString::fromLatin1(c.description)));
            if (text != "Adjustments") {
                EXPECT_EQ(spoken->text(QAccessible::Description),
                          QString::fromLatin1(c.description));
            }
        }
    }
    // Every box has a description of its own.
    QSet<QString> descriptions;
    for (int box = 1; box <= 44; ++box) {
        descriptions.insert(QAccessible::queryAccessibleInterface(form.comboBox(box))
                                ->text(QAccessible::Description));
    }
    EXPECT_EQ(descriptions.size(), 44);
}

// A status line is read by its text. Qt tells a listening reader of each change of a label's
// text only while the label has no accessible name of its own, so it must get none.
TEST_F(AccessibilityTest, StatusLinesAreReadByTheirChangingText) {
    TForm1& form = makeFormWithoutPhone();
    QAccessibleInterface* telephone = QAccessible::queryAccessibleInterface(form.Label24);
    QAccessibleInterface* cable = QAccessible::queryAccessibleInterface(form.Label25);
    ASSERT_NE(telephone, nullptr);
    ASSERT_NE(cable, nullptr);
    form.Timer1Timer();
    EXPECT_EQ(telephone->text(QAccessible::Name), "Telephone not phound");
    EXPECT_EQ(cable->text(QAccessible::Name), "Try cable again");
    attachPhone();
    form.Timer1Timer();
    EXPECT_EQ(cable->text(QAccessible::Name), "Telephone phound");
    EXPECT_TRUE(form.Label24->accessibleName().isNull());
    EXPECT_TRUE(form.Label25->accessibleName().isNull());
}

}  // namespace
}  // namespace dialdeck::app
