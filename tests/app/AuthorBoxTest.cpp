/*
 * Checks the credits box first as built, by geometry, colours and timer settings, and then as the
 * window shows it. The modal tests need makeForm() first, because showAuthorBox() works through
 * the form's menu action. That call returns only when the box has closed, so what can be seen only
 * while it is open is kept in the fixture's members and compared afterwards.
 */
#include "app/Form2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using testing::FormFixture;

// "Autor" shows the box modally; while it is shown, `whileShown` runs inside the modal loop.
// A box that fails to close is ended after a while, so a fault fails the test, not hangs it.
class AuthorBoxTest : public ::testing::Test, public FormFixture {
  protected:
    template <typename Action>
    void showAuthorBox(Action whileShown) {
        form->setAuthorBox(&authorBox);
        // Queued before the trigger below, which blocks; the timer fires inside the modal loop.
        QTimer::singleShot(0, &authorBox, [this, whileShown] {
            shownModally = authorBox.isVisible() &&
                           QApplication::activeModalWidget() == &authorBox &&
                           authorBox.windowModality() == Qt::ApplicationModal;
            centre = authorBox.frameGeometry().center();
            whileShown();
        });
        // The result 42 differs from Rejected, so a box ended this way fails the tests' result
        // check. The box is the timer's context, so a box destroyed earlier takes the timer with
        // it.
        QTimer::singleShot(3000, &authorBox, [this] { authorBox.done(42); });
        form->N7->trigger();
    }

    TForm2 authorBox;
    bool shownModally = false;
    QPoint centre;
};

TEST_F(AuthorBoxTest, IsABlackFramelessBoxOfCredits) {
    EXPECT_EQ(authorBox.objectName(), "Form2");
    EXPECT_TRUE(authorBox.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(authorBox.size(), QSize(246, 60));
    // Equal limits mean that the size cannot be changed.
    EXPECT_EQ(authorBox.minimumSize(), authorBox.maximumSize());
    EXPECT_EQ(authorBox.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(authorBox.palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(authorBox.autoFillBackground());
    EXPECT_FALSE(authorBox.isVisible());

    const QLabel* labels[] = {authorBox.Label1, authorBox.Label2, authorBox.Label3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The rows start at y = 8, 24 and 40.
        EXPECT_EQ(labels[i]->pos(), QPoint(8, 8 + 16 * i));
        EXPECT_FALSE(labels[i]->text().isEmpty());
        EXPECT_EQ(labels[i]->size(), labels[i]->sizeHint());
    }

    const QToolButton* close = authorBox.SpeedButton1;
    EXPECT_EQ(close->geometry(), QRect(104, 40, 137, 17));
    EXPECT_EQ(close->text(), "Close");
    EXPECT_TRUE(close->autoRaise());
    EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);

    // The timer repeats and already runs before the box is shown, so it can tick while the box is
    // hidden.
    EXPECT_EQ(authorBox.Timer1->interval(), 10000);
    EXPECT_TRUE(authorBox.Timer1->isActive());
    EXPECT_FALSE(authorBox.Timer1->isSingleShot());
}

// Measured with the window font, so it needs the system's fonts.
TEST_F(AuthorBoxTest, CreditsFitTheBoxBesideTheCloseButton) {
    const QLabel* labels[] = {authorBox.Label1, authorBox.Label2, authorBox.Label3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(labels[i]->geometry().right(), 246);
    }
    // The third label starts at y = 40, the same row as the button, whose left edge is at x = 104.
    EXPECT_LT(authorBox.Label3->geometry().right(), 104);
}

TEST_F(AuthorBoxTest, AutorShowsItModallyCentredAndCloseEndsIt) {
    makeForm();
    showAuthorBox([this] { authorBox.SpeedButton1->click(); });
    EXPECT_TRUE(shownModally);
    // One pixel is allowed for the rounding of the two centres.
    EXPECT_LE((centre - authorBox.screen()->availableGeometry().center()).manhattanLength(), 1);
    EXPECT_FALSE(authorBox.isVisible());
    EXPECT_EQ(authorBox.result(), QDialog::Rejected);
}

TEST_F(AuthorBoxTest, ItsTimerClosesAShownBoxAndLeavesAHiddenOneHidden) {
    makeForm();
    // Invoking the signal by name runs what is connected to it without waiting out the 10000 ms.
    QMetaObject::invokeMethod(authorBox.Timer1, "timeout");  // a tick while hidden
    EXPECT_FALSE(authorBox.isVisible());

    showAuthorBox([this] { QMetaObject::invokeMethod(authorBox.Timer1, "timeout"); });
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(authorBox.isVisible());
    EXPECT_EQ(authorBox.result(), QDialog::Rejected);
    EXPECT_TRUE(authorBox.Timer1->isActive());  // it keeps its cadence
}

}  // namespace
}  // namespace dialdeck::app
