#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWheelEvent>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using testing::assignmentFile;
using testing::FormFixture;
using Clicks = std::vector<int>;

// Key presses go in through the window system, as a keyboard's do: to the focused control, and
// from there, if it ignores them, to its parents.
class KeyRoutingTest : public ::testing::Test, public FormFixture {
  protected:
    // boxTexts: the assignment the window starts with.
    TForm1& start(const std::map<int, std::string>& boxTexts) {
        files.files["itemindex.itm"] = assignmentFile("routing", boxTexts);
        TForm1& form = makeForm();
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }

    void focus(QWidget* control) {
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), control);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }
};

TEST_F(KeyRoutingTest, KeyInEdit1IsDispatchedOnce) {
    TForm1& form = start({{1, "F1"}, {21, "Esc"}, {30, "Enter"}});
    focus(form.Edit1);
    // Edit1 ignores these keys, so Qt offers each to the window as well.
    press(Qt::Key_F1);
    press(Qt::Key_Escape);
    press(Qt::Key_Return);
    EXPECT_EQ(clicks, (Clicks{1, 10, 17}));
}

TEST_F(KeyRoutingTest, KeyInAnAssignmentBoxIsDispatchedOnce) {
    TForm1& form = start({{1, "F1"}, {2, "Space"}, {43, "F12"}});
    focus(form.comboBox(5));
    press(Qt::Key_F1);     // ignored by the box
    press(Qt::Key_Space);  // would type into the box
    press(Qt::Key_F12);    // the Menu row answers keys from the other boxes
    EXPECT_EQ(clicks, (Clicks{1, 2, 15}));
    EXPECT_EQ(form.comboBox(5)->currentText(), "");
    focus(form.comboBox(42));
    press(Qt::Key_F1);
    EXPECT_EQ(clicks, (Clicks{1, 2, 15, 1}));
}

TEST_F(KeyRoutingTest, Edit1StillTypesTheKeyAfterItsDispatch) {
    TForm1& form = start({{5, "Num5"}, {15, "Num5"}});
    form.Edit1->clear();
    focus(form.Edit1);
    press(Qt::Key_5, Qt::KeypadModifier);
    press(Qt::Key_5);  // the main-row 5 is no Num5
    EXPECT_EQ(clicks, (Clicks{5}));
    EXPECT_EQ(form.Edit1->text(), "55");
}

// Qt's Wayland platform gives the keypad's 5 as a plain Key_5 whose native key is KP_5.
TEST_F(KeyRoutingTest, TheKeypadAsWaylandDeliversItReachesThePhone) {
    TForm1& form = start({{5, "Num5"}, {3, "Enter"}});
    const auto sendKey = [](std::uint32_t keysym, Qt::Key key, const QString& text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, 0, keysym, 0, text);
            QApplication::sendEvent(QApplication::focusWidget(), &event);
        }
    };
    form.Edit1->clear();
    focus(form.Edit1);
    sendKey(0xffb5, Qt::Key_5, "5");       // KP_5
    sendKey(0x35, Qt::Key_5, "5");         // the main row's 5
    sendKey(0xff8d, Qt::Key_Enter, "\r");  // KP_Enter
    EXPECT_EQ(clicks, (Clicks{5, 3}));
    EXPECT_EQ(form.Edit1->text(), "55");
    focus(form.comboBox(7));
    sendKey(0xffb5, Qt::Key_5, "5");
    EXPECT_EQ(clicks, (Clicks{5, 3, 5}));
    EXPECT_EQ(form.comboBox(7)->currentText(), "");
}

// A key that goes to the phone is not also the box's that holds the focus: it steps through no
// list, types nothing and opens no list. Reaching no row, the same keys are the box's as ever.
TEST_F(KeyRoutingTest, AKeySentToThePhoneLeavesTheFocusedBoxAsItWas) {
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int keyIndex;
    };
    const Press presses[] = {
        {Qt::Key_Down, Qt::NoModifier, 22},     {Qt::Key_Up, Qt::NoModifier, 21},
        {Qt::Key_5, Qt::KeypadModifier, 5},     {Qt::Key_Space, Qt::NoModifier, 16},
        {Qt::Key_F4, Qt::NoModifier, 15},       {Qt::Key_Down, Qt::AltModifier, 22},
        {Qt::Key_PageDown, Qt::NoModifier, -1},
    };
    const std::map<int, std::string> assigned = {{7, "Enter"}, {26, "Down"},  {25, "Up"},
                                                 {5, "Num5"},  {41, "Space"}, {43, "F4"}};
    for (const bool reaches : {true, false}) {
        SCOPED_TRACE(reaches ? "assigned" : "not assigned");
        TForm1& form = start(reaches ? assigned : std::map<int, std::string>{});
        QComboBox* box = form.comboBox(7);
        for (const Press& p : presses) {
            SCOPED_TRACE(QKeySequence(p.key).toString().toStdString());
            clicks.clear();
            box->setCurrentIndex(1);  // "F2", between two names of the list
            focus(box);
            press(p.key, p.modifiers);
            const bool changed =
                box->currentText() != "F2" || QApplication::activePopupWidget() != nullptr;
            if (QApplication::activePopupWidget() != nullptr) press(Qt::Key_Escape);
            EXPECT_EQ(QApplication::focusWidget(), box);
            if (reaches && p.keyIndex >= 0) {
                EXPECT_EQ(clicks, Clicks{p.keyIndex});
                EXPECT_FALSE(changed);
            } else {
                EXPECT_EQ(clicks, Clicks{});
                EXPECT_TRUE(changed);  // PageDown steps the list in both
            }
        }
    }
}

// Under the Windows style a lone Alt puts the focus in the menu bar, and Alt then Down opens
// the File menu; assigned, Alt (and F10) only go to the phone.
TEST_F(KeyRoutingTest, AnAssignedAltOrF10LeavesTheFocusOutOfTheMenuBar) {
    TForm1& form = start({{2, "Alt"}, {3, "F10"}});
    QStyle* windowsStyle = QStyleFactory::create(QStringLiteral("Windows"));
    ASSERT_NE(windowsStyle, nullptr);
    windowsStyle->setParent(&form);
    form.menuBar()->setStyle(windowsStyle);
    for (QWidget* control : std::vector<QWidget*>{form.Edit1, form.comboBox(5)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        focus(control);
        press(Qt::Key_Alt);
        press(Qt::Key_F10);
        EXPECT_EQ(QApplication::focusWidget(), control);
        press(Qt::Key_Down);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), control);
    }
    EXPECT_EQ(clicks, (Clicks{2, 3, 2, 3}));

    // Not assigned, Alt is the menu bar's as ever.
    form.comboBox(2)->setEditText(QString());
    focus(form.Edit1);
    press(Qt::Key_Alt);
    EXPECT_EQ(QApplication::focusWidget(), form.menuBar());
}

// Only the box that holds the focus takes the wheel, and the wheel gives no box the focus.
TEST_F(KeyRoutingTest, TheWheelChangesOnlyTheBoxThatHoldsTheFocus) {
    TForm1& form = start({{3, "F2"}});
    QComboBox* box = form.comboBox(3);
    const auto turn = [box] {
        QWheelEvent wheel(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    };
    EXPECT_NE(box->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
    focus(form.Edit1);
    turn();
    EXPECT_EQ(box->currentText(), "F2");
    focus(box);
    turn();
    EXPECT_NE(box->currentText(), "F2");
}

TEST_F(KeyRoutingTest, MenuRowBoxesDispatchNothing) {
    TForm1& form = start({{1, "F1"}, {43, "F1"}, {44, "Esc"}, {2, "Alt"}});
    for (int box : {43, 44}) {
        SCOPED_TRACE(box);
        focus(form.comboBox(box));
        press(Qt::Key_F1);
        press(Qt::Key_Escape);
        press(Qt::Key_Alt);
        EXPECT_EQ(clicks, Clicks{});
    }
}

TEST_F(KeyRoutingTest, AutoRepeatsAreDispatched) {
    TForm1& form = start({{3, "Down"}});
    focus(form.Edit1);
    QWindow* window = form.windowHandle();
    QTest::simulateEvent(window, true, Qt::Key_Down, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(window, true, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(window, true, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(window, false, Qt::Key_Down, Qt::NoModifier, QString(), false);
    EXPECT_EQ(clicks, (Clicks{3, 3, 3}));
}

TEST_F(KeyRoutingTest, F10AndAltAloneAreDispatchedDespiteTheMenuBar) {
    TForm1& form = start({{1, "F10"}, {2, "Alt"}, {3, "Shift"}, {4, "Ctrl"}});
    focus(form.Edit1);
    press(Qt::Key_F10);
    focus(form.Edit1);
    press(Qt::Key_Alt);  // a lone modifier key: no modifier flag, or QTest presses it twice
    focus(form.Edit1);
    press(Qt::Key_Shift);
    press(Qt::Key_Control);
    EXPECT_EQ(clicks, (Clicks{1, 2, 3, 4}));
}

TEST_F(KeyRoutingTest, ModifiersHeldWithAKeyDoNotMatter) {
    TForm1& form = start({{1, "F1"}, {21, "Shift"}});
    focus(form.Edit1);
    // Shift goes down first (its own key-down), then F1 with Shift held.
    press(Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(clicks, (Clicks{10, 1}));
}

TEST_F(KeyRoutingTest, WindowDispatchesKeysOnlyWhileNoControlHasTheFocus) {
    TForm1& form = start({{1, "F1"}});
    form.Edit1->clearFocus();
    ASSERT_EQ(form.focusWidget(), nullptr);
    press(Qt::Key_F1);
    EXPECT_EQ(clicks, (Clicks{1}));
}

TEST_F(KeyRoutingTest, UnnamedKeysAndMismatchedTextsReachNothing) {
    TForm1& form = start({{1, "f1"}, {2, " F2"}, {3, "A"}});
    focus(form.Edit1);
    for (Qt::Key key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_A, Qt::Key_Backspace}) press(key);
    EXPECT_EQ(clicks, Clicks{});
}

TEST_F(KeyRoutingTest, OneKeyClicksEveryMatchingRowInTableOrder) {
    // Green (boxes 41, 42) comes after Red (30, 40) in the table, though its boxes number higher.
    TForm1& form = start({{42, "F1"}, {40, "F1"}, {11, "F1"}, {2, "F1"}, {1, "F1"}});
    focus(form.comboBox(7));
    press(Qt::Key_F1);
    EXPECT_EQ(clicks, (Clicks{1, 2, 17, 16}));
}

TEST_F(KeyRoutingTest, KeysWhileABoxsListIsOpenAreTheBoxsKeys) {
    TForm1& form = start({{1, "F1"}, {2, "Down"}, {21, "Esc"}});
    for (int box : {5, 43}) {
        SCOPED_TRACE(box);
        clicks.clear();
        focus(form.comboBox(box));
        form.comboBox(box)->showPopup();
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        press(Qt::Key_Down);
        press(Qt::Key_F1);
        press(Qt::Key_Escape);  // closes the list
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(clicks, box == 5 ? (Clicks{2, 1, 10}) : Clicks{});
    }
}

// Typing offers the names of the list that start with the typed text, in a list below the box;
// the text changes only when the user picks one: never when the focus leaves, at Tab, Enter or
// Esc, and never in its letter case.
TEST_F(KeyRoutingTest, TypingOffersNamesButChangesNoTextUnasked) {
    struct Case {
        const char* what;
        const char* before;
        const char* typed;
        bool offered;  // the list of completions shows
        std::vector<Qt::Key> then;
        const char* text;  // once the focus has gone to Edit1
    };
    const Case cases[] = {
        {"through a box holding f1", "f1", "", false, {Qt::Key_Tab}, "f1"},
        {"F, then Tab", "", "F", true, {Qt::Key_Tab}, "F"},
        {"F, then Enter", "", "F", true, {Qt::Key_Return}, "F"},
        {"F, then Esc", "", "F", true, {Qt::Key_Escape}, "F"},
        {"F, then the focus goes", "", "F", true, {}, "F"},
        {"f: nothing offered", "", "f", false, {Qt::Key_Return}, "f"},
        {"nu, then Tab", "", "nu", false, {Qt::Key_Tab}, "nu"},
        {"N, then Down and Enter: picked", "", "N", true, {Qt::Key_Down, Qt::Key_Return}, "Num5"},
    };
    TForm1& form = start({});
    QComboBox* box = form.comboBox(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->setEditText(QString::fromLatin1(c.before));
        focus(box);
        for (const char* key = c.typed; *key != '\0'; ++key) {
            QTest::keyClick(form.windowHandle(), *key);
        }
        EXPECT_EQ(QApplication::activePopupWidget() != nullptr, c.offered);
        for (Qt::Key key : c.then) press(key);
        if (QWidget* list = QApplication::activePopupWidget()) {
            // A click elsewhere goes to the open list first, which closes.
            QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(-20, -20));
        }
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        form.Edit1->setFocus();
        EXPECT_EQ(box->currentText().toStdString(), c.text);
    }
    EXPECT_EQ(clicks, Clicks{});
}

TEST_F(KeyRoutingTest, KeysWhileTheCompletionsShowAreTheBoxsKeys) {
    TForm1& form = start({{1, "F1"}, {2, "F5"}});
    for (int box : {5, 43}) {
        SCOPED_TRACE(box);
        clicks.clear();
        focus(form.comboBox(box));
        QTest::keyClick(form.windowHandle(), 'F');
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        press(Qt::Key_F5);
        press(Qt::Key_F1);
        press(Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(clicks, box == 5 ? (Clicks{2, 1}) : Clicks{});
        EXPECT_EQ(form.comboBox(box)->currentText(), "F");
    }
}

TEST_F(KeyRoutingTest, ADroppedDownListHasRowsThirteenPixelsHigh) {
    TForm1& form = start({});
    form.comboBox(3)->showPopup();
    EXPECT_EQ(form.comboBox(3)->view()->sizeHintForRow(0), 13);
    form.comboBox(3)->hidePopup();
}

}  // namespace
}  // namespace dialdeck::app
