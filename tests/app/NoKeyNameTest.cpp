// A box whose text names no key: marked, and saying why and what it is near, with its text, the
// file and the dispatch as they were.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>

#include "MemoryTextFiles.h"
#include "app/AssignmentComboBox.h"

namespace dialdeck::app {
namespace {

using testing::FormFixture;

// A tooltip's text as the tooltip shows it, rich text or plain.
QString shownText(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip)) return toolTip;
    QTextDocument shown;
    shown.setHtml(toolTip);
    return shown.toPlainText();
}

class NoKeyNameTest : public ::testing::Test, public FormFixture {
  protected:
    NoKeyNameTest() {
        files.files["itemindex.itm"] = testing::assignmentFile("saved", {{1, "F1"},
                                                                         {3,
                                                                          "\xD0\x90"
                                                                          "7"},
                                                                         {4, "f7"},
                                                                         {5, "<b>Backspace</b>"}});
    }

    AssignmentComboBox* box(int number) const {
        return static_cast<AssignmentComboBox*>(form->comboBox(number));
    }
    QString description(int number) const {
        return QAccessible::queryAccessibleInterface(box(number))->text(QAccessible::Description);
    }
    bool framed(int number) const {
        const QImage look = box(number)->grab().toImage();
        return look.pixelColor(1, look.height() / 2) == AssignmentComboBox::kNoKeyFrame;
    }
};

TEST_F(NoKeyNameTest, BoxesThatNameNoKeyAreMarkedAndSayWhy) {
    makeForm();
    const std::string before = files.files["itemindex.itm"];
    struct {
        int box;
        QString text;
        QString why;  // empty for a box that names a key or is empty
    } const cases[] = {
        {1, "F1", ""},
        {2, "", ""},
        {3,
         QString::fromUtf8("\xD0\x90"
                           "7"),
         QString::fromUtf8("\"\xD0\x90"
                           "7\" names no key: no key press matches it. Did you mean \"F7\"?")},
        {4, "f7", "\"f7\" names no key: no key press matches it. Did you mean \"F7\"?"},
        {5, "<b>Backspace</b>", "\"<b>Backspace</b>\" names no key: no key press matches it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(box(c.box)->currentText(), c.text);
        EXPECT_EQ(box(c.box)->namesNoKey(), !c.why.isEmpty());
        EXPECT_EQ(framed(c.box), !c.why.isEmpty());
        const QString row = QStringLiteral("%1, key").arg(c.box);
        EXPECT_EQ(description(c.box), c.why.isEmpty() ? row : row + ". " + c.why);
        // The tooltip shows the text as it is, markup and all.
        EXPECT_EQ(shownText(box(c.box)->toolTip()), c.why);
    }
    // F7 still presses nothing: a box that looks like a name is not made one.
    QTest::keyClick(form->Edit1, Qt::Key_F7);
    EXPECT_TRUE(clicks.empty());
    form->close();
    EXPECT_EQ(files.files["itemindex.itm"], before);
}

// While the user types, the mark waits: it follows the text once the edit ends.
TEST_F(NoKeyNameTest, TheMarkFollowsAFinishedEdit) {
    makeForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    box(1)->setFocus();
    box(1)->lineEdit()->selectAll();
    QTest::keyClicks(box(1)->lineEdit(), "Num");
    EXPECT_FALSE(box(1)->namesNoKey());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(box(1)->namesNoKey());
    EXPECT_TRUE(framed(1));

    box(3)->setFocus();  // Cyrillic "А7", marked
    box(3)->lineEdit()->selectAll();
    QTest::keyClicks(box(3)->lineEdit(), "F7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(box(3)->namesNoKey());
    EXPECT_FALSE(framed(3));
    EXPECT_EQ(description(3), "3, key");

    box(4)->setEditText("Num5");  // as "By default" or a load sets it
    EXPECT_FALSE(box(4)->namesNoKey());
}

}  // namespace
}  // namespace dialdeck::app
