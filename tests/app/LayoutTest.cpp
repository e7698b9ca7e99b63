/*
 * Checks how the main window looks and behaves before anyone works with it: places, sizes, texts,
 * font, colours, window flags, tab order, menus and timer. One table of assignment rows feeds both
 * the list of expected controls and the expected tab order, so a changed row alters both
 * expectations together. Each test builds its own window through the fixture's makeForm(), which
 * also attaches a phone. Tests that depend on laid-out geometry or on the focus show the window
 * first, and wait for it where the window system has a say.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using testing::FormFixture;

// A row of the assignment table: its label, the label's caption, its Key and Alternative boxes.
struct TableRow {
    int label;
    const char* caption;
    int keyBox;
    int alternativeBox;
};
// The order of the rows matters: it sets both the vertical place of a row and the tab order.
// Labels 11, 12, 24 and 25 are absent because they are the column headings and the status lines,
// which expectedControls() lists itself. The dots belong to the captions and are compared
// literally.
constexpr TableRow kTable[] = {
    {1, "One.................", 1, 11},     {2, "Two.................", 2, 12},
    {3, "Three..............", 3, 13},      {4, "Four.................", 4, 14},
    {5, "Five.................", 5, 15},    {6, "Six...................", 6, 16},
    {7, "Seven..............", 7, 17},      {8, "Eight................", 8, 18},
    {9, "Nine.................", 9, 19},    {10, "Zero................", 10, 20},
    {13, "Star.................", 21, 31},  {14, "#......................", 22, 32},
    {15, "Left..................", 23, 33}, {16, "Right...............", 24, 34},
    {17, "Up...................", 25, 35},  {18, "Do...................", 26, 36},
    {19, "center..............", 27, 37},   {20, "Soft-left............", 28, 38},
    {21, "Soft-right.........", 29, 39},    {22, "Red.................", 30, 40},
    {23, "Green..............", 41, 42},    {26, "Menu...............", 43, 44},
};

// Negative, so it cannot clash with a real width or height.
constexpr int kSizedToText = -1;

struct Control {
    QString name;
    QString parent;
    int left, top, width, height;  // kSizedToText: the control's size is its text's
    QString text;
};

// Eight fixed controls come first, then three for each table row: the label and its two boxes.
std::vector<Control> expectedControls() {
    std::vector<Control> controls = {
        {"GroupBox1", "ClientArea", 8, 8, 241, 569, "Adjustments"},
        {"GroupBox6", "ClientArea", 256, 8, 127, 295, "Telephone keyboard"},
        {"Edit1", "ClientArea", 256, 312, 129, 21,
         "If telephone do not react then put cursor here"},
        {"Label24", "ClientArea", 256, 548, kSizedToText, kSizedToText, "Telephone"},
        {"Label25", "ClientArea", 256, 564, kSizedToText, kSizedToText, "Cable"},
        {"Memo1", "ClientArea", 8, 600, 185, 89, ""},
        {"Label11", "GroupBox1", 80, 16, kSizedToText, kSizedToText, "Key:"},
        {"Label12", "GroupBox1", 160, 16, kSizedToText, kSizedToText, "Alternative:"},
    };
    // Rows start at 32 and lie 24 apart, so "Four", the fourth row, is at 32 + 3 * 24 = 104 and
    // "Menu", the last of 22, at 32 + 21 * 24 = 536.
    int top = 32;
    for (const TableRow& row : kTable) {
        controls.push_back({QStringLiteral("Label%1").arg(row.label), "GroupBox1", 8, top,
                            kSizedToText, kSizedToText, QString::fromLatin1(row.caption)});
        controls.push_back(
            {QStringLiteral("ComboBox%1").arg(row.keyBox), "GroupBox1", 80, top, 70, 21, ""});
        controls.push_back({QStringLiteral("ComboBox%1").arg(row.alternativeBox), "GroupBox1", 160,
                            top, 70, 21, ""});
        top += 24;
    }
    return controls;
}

// The casts give null for a widget of another class, so the first match supplies the text. The
// fallback is deliberately not empty: an unhandled class then fails the comparison even where the
// expected text is "".
QString textOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (auto* box = qobject_cast<const QComboBox*>(widget)) return box->currentText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) return memo->toPlainText();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    return "<no text>";
}

class LayoutTest : public ::testing::Test, public FormFixture {
  protected:
    // The fixture's own file names a text for boxes 1 and 44, while expectedControls() wants all
    // boxes blank. The file must be replaced here, before a test builds the window.
    LayoutTest() { files.files["itemindex.itm"] = testing::assignmentFile("empty", {}); }
};

TEST_F(LayoutTest, EveryControlHasItsPlaceSizeAndText) {
    TForm1& form = makeForm();
    form.show();
    const std::vector<Control> controls = expectedControls();
    // Guards the loop below: 8 + 66 = 74 controls, so a row lost from the table cannot quietly
    // shrink the check.
    ASSERT_EQ(controls.size(), 8u + 22u * 3u);
    for (const Control& expected : controls) {
        SCOPED_TRACE(expected.name.toStdString());
        auto* widget = form.findChild<QWidget*>(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), expected.parent);
        // Positions are relative to the parent: ComboBox1 is at (80, 32) inside GroupBox1, which
        // itself starts at (8, 8) in the client area.
        EXPECT_EQ(widget->pos(), QPoint(expected.left, expected.top));
        // The width alone decides; a control sized to its text has the marker in both fields. Its
        // size hint depends on font and style, so no fixed number would do.
        const QSize size = expected.width == kSizedToText ? widget->sizeHint()
                                                          : QSize(expected.width, expected.height);
        EXPECT_EQ(widget->size(), size);
        EXPECT_EQ(textOf(widget), expected.text);
    }
    // Two boxes for each of the 22 rows; this also catches a box that the table does not know.
    EXPECT_EQ(form.findChildren<QComboBox*>().size(), 44);
}

TEST_F(LayoutTest, AssignmentBoxesAreEditableUnsortedAndTakeNoTypedItems) {
    TForm1& form = makeForm();
    for (int number = 1; number <= 44; ++number) {
        SCOPED_TRACE(number);
        QComboBox* box = form.comboBox(number);
        EXPECT_EQ(box->objectName(), QStringLiteral("ComboBox%1").arg(number));
        EXPECT_TRUE(box->isEditable());
        // Without this policy Qt would add a typed text to the list when Enter is pressed.
        EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert);
        // The items keep the file's order.
        ASSERT_EQ(box->count(), 4);
        // The fixture's items are F1, F2, Num5, Enter. Sorted, they would begin with Enter and end
        // with Num5, so the first and last entries are enough to tell.
        EXPECT_EQ(box->itemText(0), "F1");
        EXPECT_EQ(box->itemText(3), "Enter");
    }
    EXPECT_FALSE(form.Memo1->isEnabled());
}

TEST_F(LayoutTest, WindowIsFixedCentredAndMinimisableOnly) {
    TForm1& form = makeForm();
    form.show();
    // The frame and the final position come from the window system, so they are read only once the
    // window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), "Dialdeck");
    EXPECT_FALSE(form.windowIcon().isNull());

    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The client area lies below the menu bar, 395 x 585, and the window cannot be resized.
    QWidget* client = form.centralWidget();
    EXPECT_EQ(client->size(), QSize(395, 585));
    EXPECT_EQ(client->y(), form.menuBar()->height());
    EXPECT_GT(form.menuBar()->height(), 0);
    // The menu bar's height varies with the style, so it is measured and added to the fixed client
    // height.
    EXPECT_EQ(form.size(), QSize(395, 585 + form.menuBar()->height()));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.minimumSize(), form.size());

    // Centres are whole pixels, so halving may round differently. An offset of (1, 0) passes; (1,
    // 1) has length 2 and fails.
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    EXPECT_LE((form.frameGeometry().center() - screenCentre).manhattanLength(), 1);
}

TEST_F(LayoutTest, WindowFontAndButtonFaceColour) {
    TForm1& form = makeForm();
    // Qt reports -1 here for a font set in points, so this also proves that the size is given in
    // pixels. The two children below must have the same size.
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.Edit1->font().pixelSize(), 11);
    EXPECT_EQ(form.comboBox(7)->font().pixelSize(), 11);
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
}

TEST_F(LayoutTest, FocusStartsInEdit1AndTabsThroughTheBoxesRowByRow) {
    TForm1& form = makeForm();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1);

    // Key box, then alternative box, row after row: 1, 11, 2, 12 and so on, ending with 41, 42,
    // 43, 44.
    std::vector<int> expected;
    for (const TableRow& row : kTable) {
        expected.push_back(row.keyBox);
        expected.push_back(row.alternativeBox);
    }
    std::vector<int> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The key goes to whichever widget has the focus now, so each round continues from where
        // the last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr) << "after " << i << " tabs";
        // Skips the eight letters of "ComboBox": "ComboBox41" gives 41.
        visited.push_back(box->objectName().mid(8).toInt());
    }
    EXPECT_EQ(visited, expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1);  // nothing else takes the focus
}

TEST_F(LayoutTest, MenuHasItsItemsAccessLettersAndNoShortcuts) {
    TForm1& form = makeForm();
    struct Item {
        QAction* action;
        QAction* menu;  // the menu the item lies in; null for the menu bar
        QString caption;
        bool enabled;
    };
    const Item items[] = {
        {form.N1, nullptr, "&File", true},        {form.N2, form.N1, "&Exit", true},
        {form.N3, nullptr, "&Abjustments", true}, {form.N4, form.N3, "&By default", true},
        {form.N5, nullptr, "&?", true},           {form.N6, form.N5, "&About programm", false},
        {form.N7, form.N5, "A&utor", true},
        // Ours, after the entries of old, which keep their places.
        {form.typeTextAction(), form.N1, "&Type text...", true},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.caption.toStdString());
        ASSERT_NE(item.action, nullptr);
        EXPECT_EQ(item.action->text(), item.caption);
        EXPECT_EQ(item.action->isEnabled(), item.enabled);
        EXPECT_TRUE(item.action->shortcut().isEmpty());
        // An action without a menu of its own in the table is looked for in the menu bar itself.
        const QList<QAction*> siblings =
            item.menu ? item.menu->menu()->actions() : form.menuBar()->actions();
        EXPECT_TRUE(siblings.contains(item.action));
    }
    for (int n = 1; n <= 7; ++n) {
        EXPECT_NE(form.findChild<QAction*>(QStringLiteral("N%1").arg(n)), nullptr) << n;
    }
    // The added "Type text..." shares this menu, so Exit must still come first.
    EXPECT_EQ(form.N1->menu()->actions().indexOf(form.N2), 0);
    // Access letters differ within each menu.
    for (QAction* menu : {form.N1, form.N3, form.N5}) {
        // A set drops duplicates, so a letter used twice leaves it smaller than the number of
        // items. Letters are lowered first because access keys ignore case.
        QSet<QChar> letters;
        qsizetype items = 0;
        for (QAction* action : menu->menu()->actions()) {
            // A separator has no caption to take a letter from, and counting it would upset the
            // comparison.
            if (action->isSeparator()) continue;
            ++items;
            const QString text = action->text();
            // In "A&utor" the mark is at index 1, so the letter is the 'u' at index 2; 'a' is
            // already taken by "&About programm".
            letters.insert(text.at(text.indexOf('&') + 1).toLower());
        }
        EXPECT_EQ(letters.size(), items);
    }
}

// The window is never shown here, so the timer has to be running without that.
TEST_F(LayoutTest, Timer1TicksEverySecondFromTheStart) {
    TForm1& form = makeForm();
    EXPECT_EQ(form.Timer1->objectName(), "Timer1");
    EXPECT_EQ(form.Timer1->interval(), 1000);
    EXPECT_TRUE(form.Timer1->isActive());
}

}  // namespace
}  // namespace dialdeck::app
