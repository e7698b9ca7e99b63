/*
 * Checks that CaretBlinkTimeout sets the application-wide cursor flash time to 0 once idle, and
 * brings the former time back on a key press.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/CaretBlinkTimeout.h"

namespace dialdeck::app {
namespace {

TEST(CaretBlinkTimeoutTest, StopsBlinkingWhenIdleAndBlinksAgainOnInput) {
    const int flashTime = QApplication::cursorFlashTime();
    // With a flash time of 0 from the start, stopped and blinking would look alike.
    ASSERT_GT(flashTime, 0);
    QLineEdit edit;
    {
        CaretBlinkTimeout caret(0);  // idle at once
        QTest::qWait(1);
        EXPECT_FALSE(caret.blinking());
        EXPECT_EQ(QApplication::cursorFlashTime(), 0);

        QTest::keyClick(&edit, Qt::Key_A);
        EXPECT_TRUE(caret.blinking());
        EXPECT_EQ(QApplication::cursorFlashTime(), flashTime);

        QTest::qWait(1);
        EXPECT_FALSE(caret.blinking());
    }
    EXPECT_EQ(QApplication::cursorFlashTime(), flashTime);  // restored when it goes
}

}  // namespace
}  // namespace dialdeck::app
