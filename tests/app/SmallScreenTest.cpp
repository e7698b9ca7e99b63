// The window on a screen too small for it: the client area scrolls, so that every control can be
// reached; on a screen it fits, it is as it always was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using testing::FormFixture;

QScreen* screenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name)) return screen;
    }
    return nullptr;
}

class SmallScreenTest : public ::testing::Test, public FormFixture {
  protected:
    // The window, shown on the named screen.
    TForm1& showOn(const char* screenName) {
        TForm1& form = makeForm();
        form.move(screenNamed(screenName)->availableGeometry().topLeft());
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }

    // Moves the window onto the named screen, as the user drags it there.
    void moveTo(const char* screenName) {
        form->move(screenNamed(screenName)->availableGeometry().topLeft() + QPoint(10, 10));
        QCoreApplication::processEvents();
        ASSERT_EQ(form->screen(), screenNamed(screenName));
    }

    QScrollArea* scroller() const { return form->findChild<QScrollArea*>(); }

    // Whether the whole of a control can be seen in the window.
    static bool wholeInView(const QWidget* control) {
        return control->visibleRegion() == QRegion(control->rect());
    }

    // The window's frame lies within the available part of its screen.
    void expectOnItsScreen() const {
        EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()))
            << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
            << form->frameGeometry().width() << "x" << form->frameGeometry().height();
    }
};

TEST_F(SmallScreenTest, ScreensAreAsConfigured) {
    ASSERT_NE(screenNamed("laptop"), nullptr);
    ASSERT_NE(screenNamed("large"), nullptr);
    ASSERT_NE(screenNamed("narrow"), nullptr);
    EXPECT_EQ(screenNamed("laptop")->availableGeometry().size(), QSize(960, 540));
}

// On the laptop the window is as high as the screen lets it be, and every control can be brought
// into view: the boxes by the focus as Tab goes through them, the rest by scrolling.
TEST_F(SmallScreenTest, OnAScreenTooLowEveryControlCanBeReached) {
    TForm1& form = showOn("laptop");
    ASSERT_NE(scroller(), nullptr);
    expectOnItsScreen();
    EXPECT_EQ(scroller()->widget()->objectName(), "ClientArea");
    EXPECT_EQ(scroller()->widget()->size(), QSize(395, 585));
    EXPECT_LT(form.height(), 585);

    // Tab goes through the boxes as always, each shown whole when it has the focus.
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1);
    for (int i = 0; i < 44; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr) << i;
        EXPECT_TRUE(wholeInView(box)) << box->objectName().toStdString();
    }
    EXPECT_TRUE(wholeInView(form.comboBox(44)));  // the Menu row, at the bottom
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1);

    std::vector<QWidget*> others{form.Label24, form.Label25,
                                 form.GroupBox1->findChild<QLabel*>("Label26")};
    for (int button = 1; button <= 22; ++button) others.push_back(form.speedButton(button));
    for (QWidget* control : others) {
        scroller()->ensureWidgetVisible(control);
        EXPECT_TRUE(wholeInView(control)) << control->objectName().toStdString();
    }
    // A click on a keypad button brought into view presses its key.
    scroller()->ensureWidgetVisible(form.speedButton(22));
    clicks.clear();
    QTest::mouseClick(form.speedButton(22), Qt::LeftButton);
    EXPECT_EQ(clicks, std::vector<int>{15});
}

// The scroll area takes no keys: Page Down in Edit1 scrolls nothing, and a key assigned to a
// phone key still goes to the phone from a box.
TEST_F(SmallScreenTest, TheScrollingTakesNoKeys) {
    TForm1& form = showOn("laptop");
    ASSERT_NE(scroller(), nullptr);
    form.Edit1->setFocus();
    const int top = scroller()->verticalScrollBar()->value();
    QTest::keyClick(form.Edit1, Qt::Key_PageDown);
    QTest::keyClick(form.Edit1, Qt::Key_End);
    EXPECT_EQ(scroller()->verticalScrollBar()->value(), top);

    form.comboBox(20)->setFocus();  // box 1 holds F1, box 44 Enter
    clicks.clear();
    QTest::keyClick(form.comboBox(20), Qt::Key_F1);
    EXPECT_EQ(clicks, std::vector<int>{1});
}

// Where the window fits, it has no scroll area at all: the client area is the window's own, as
// on a screen that never was too small; it scrolls again on a screen that is, and fits the
// narrow one both ways.
TEST_F(SmallScreenTest, FollowsTheScreenItIsOn) {
    TForm1& form = showOn("large");
    EXPECT_EQ(scroller(), nullptr);
    EXPECT_EQ(form.centralWidget()->objectName(), "ClientArea");
    EXPECT_EQ(form.size(), QSize(395, 585 + form.menuBar()->height()));
    const QImage whole = form.grab().toImage();
    form.comboBox(7)->setFocus();

    moveTo("laptop");
    ASSERT_NE(scroller(), nullptr);
    expectOnItsScreen();
    EXPECT_EQ(QApplication::focusWidget(), form.comboBox(7));  // the focus stays where it was

    moveTo("narrow");
    ASSERT_NE(scroller(), nullptr);
    expectOnItsScreen();
    EXPECT_LT(form.width(), 395);
    EXPECT_TRUE(scroller()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroller()->verticalScrollBar()->isVisible());

    moveTo("large");
    EXPECT_EQ(scroller(), nullptr);
    EXPECT_EQ(form.centralWidget()->objectName(), "ClientArea");
    EXPECT_EQ(form.size(), QSize(395, 585 + form.menuBar()->height()));
    EXPECT_EQ(QApplication::focusWidget(), form.comboBox(7));
    form.Edit1->setFocus();
    EXPECT_EQ(form.grab().toImage(), whole);
}

}  // namespace
}  // namespace dialdeck::app
