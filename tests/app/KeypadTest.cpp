#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using testing::FormFixture;

struct KeypadCase {
    int button;
    int keyIndex;
    int left;
    int top;
    const char* caption;  // empty for a pictured button
};

const KeypadCase kKeypad[] = {
    {1, 12, 16, 24, "L"},  {22, 15, 48, 24, ""},   {3, 14, 80, 24, "R"},  {20, 16, 16, 56, ""},
    {2, 21, 48, 56, ""},   {21, 17, 80, 56, ""},   {4, 23, 16, 88, ""},   {5, 25, 48, 88, ""},
    {6, 24, 80, 88, ""},   {7, 22, 48, 120, ""},   {8, 1, 16, 152, "1"},  {9, 2, 48, 152, "2"},
    {10, 3, 80, 152, "3"}, {11, 4, 16, 184, "4"},  {12, 5, 48, 184, "5"}, {13, 6, 80, 184, "6"},
    {14, 7, 16, 216, "7"}, {15, 8, 48, 216, "8"},  {16, 9, 80, 216, "9"}, {17, 10, 16, 247, "*"},
    {18, 0, 48, 247, "0"}, {19, 11, 80, 247, "#"},
};

class KeypadTest : public ::testing::Test, public FormFixture {};

// A dark theme as Fusion shows it: light text on dark grey.
QPalette darkPalette() {
    QPalette dark(QColor(53, 53, 53));  // button and window
    dark.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));
    return dark;
}

// The application's palette for a while, as a theme chosen on the desktop sets it.
class ThemeChange {
  public:
    explicit ThemeChange(const QPalette& palette) { set(palette); }
    ~ThemeChange() { set(before_); }
    ThemeChange(const ThemeChange&) = delete;
    ThemeChange& operator=(const ThemeChange&) = delete;

  private:
    // The application tells its widgets itself only once its event loop runs, which no test
    // here starts; so the news goes out as it would then.
    static void set(const QPalette& palette) {
        QApplication::setPalette(palette);
        for (QWidget* widget : QApplication::allWidgets()) {
            QEvent news(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(widget, &news);
        }
    }

    QPalette before_ = QApplication::palette();
};

QImage pictureOf(const QToolButton* button, qreal pixelRatio = 1.0) {
    return button->icon().pixmap(QSize(24, 24), pixelRatio).toImage();
}

// The colour of a picture's most opaque pixel.
QColor inkOf(const QImage& picture) {
    QColor ink(0, 0, 0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.alpha() > ink.alpha()) ink = pixel;
        }
    }
    return ink;
}

int pixelsWithAlphaIn(const QImage& picture, int low, int high) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = picture.pixelColor(x, y).alpha();
            count += alpha >= low && alpha <= high ? 1 : 0;
        }
    }
    return count;
}

// The bars, chevrons and dot take the button text colour, also of a theme chosen while the window
// is open, so that they stand out on a dark button face; the handsets keep their green and red.
TEST_F(KeypadTest, PicturesTakeTheButtonTextColourOfTheTheme) {
    TForm1& form = makeForm();
    form.show();
    const int inked[] = {22, 2, 7, 4, 6, 5};  // menu, up, down, left, right, centre
    const QColor lightText = form.palette().color(QPalette::ButtonText);
    for (int button : inked) EXPECT_EQ(inkOf(pictureOf(form.speedButton(button))), lightText);
    const QImage green = pictureOf(form.speedButton(20));
    const QImage red = pictureOf(form.speedButton(21));
    EXPECT_GT(inkOf(green).green(), 2 * inkOf(green).red());
    EXPECT_GT(inkOf(red).red(), 2 * inkOf(red).green());
    {
        const ThemeChange dark(darkPalette());
        for (int button : inked) {
            SCOPED_TRACE(button);
            EXPECT_EQ(inkOf(pictureOf(form.speedButton(button))), QColor(240, 240, 240));
        }
        EXPECT_EQ(pictureOf(form.speedButton(20)), green);
        EXPECT_EQ(pictureOf(form.speedButton(21)), red);
        // The window's face follows the buttons' too.
        EXPECT_EQ(form.palette().color(QPalette::Window), QColor(53, 53, 53));
    }
    for (int button : inked) EXPECT_EQ(inkOf(pictureOf(form.speedButton(button))), lightText);
}

// At 200 % a picture is drawn with twice the pixels, not stretched: its soft edge stays about a
// pixel wide (about twice as many soft pixels; a stretched picture has four times as many).
TEST_F(KeypadTest, PicturesAreDrawnForThePixelRatioTheyAreShownAt) {
    TForm1& form = makeForm();
    for (int button : {5, 2, 20}) {  // dot, chevron, handset
        SCOPED_TRACE(button);
        const QImage single = pictureOf(form.speedButton(button));
        const QImage twice = pictureOf(form.speedButton(button), 2.0);
        ASSERT_EQ(twice.size(), QSize(48, 48));
        EXPECT_EQ(pictureOf(form.speedButton(button), 1.5).size(), QSize(36, 36));
        EXPECT_LT(pixelsWithAlphaIn(twice, 16, 239), 3 * pixelsWithAlphaIn(single, 16, 239));
    }
}

TEST_F(KeypadTest, ButtonsStandInTheGridWithCaptionOrPicture) {
    TForm1& form = makeForm();
    ASSERT_EQ(std::size(kKeypad), 22u);
    EXPECT_EQ(form.GroupBox6->findChildren<QToolButton*>().size(), 22);
    for (const KeypadCase& c : kKeypad) {
        SCOPED_TRACE(c.button);
        QToolButton* button = form.speedButton(c.button);
        EXPECT_EQ(button->objectName(), QStringLiteral("SpeedButton%1").arg(c.button));
        EXPECT_EQ(button->parentWidget(), form.GroupBox6);
        EXPECT_EQ(button->geometry(), QRect(c.left, c.top, 30, 30));
        EXPECT_EQ(button->text(), QString::fromLatin1(c.caption));
        const bool pictured = *c.caption == '\0';
        EXPECT_EQ(!button->icon().isNull(), pictured);
        if (pictured) {
            const QImage picture = button->icon().pixmap(24, 24).toImage();
            EXPECT_EQ(picture.size(), QSize(24, 24));
            EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);  // the face shows through
            EXPECT_EQ(button->iconSize(), QSize(24, 24));
        }
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(button->isCheckable());
        EXPECT_FALSE(button->autoRaise());
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST_F(KeypadTest, EachClickSendsItsButtonsKeyIndex) {
    TForm1& form = makeForm();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    std::set<int> sent;
    for (const KeypadCase& c : kKeypad) {
        SCOPED_TRACE(c.button);
        clicks.clear();
        QToolButton* button = form.speedButton(c.button);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, std::vector<int>{c.keyIndex});
        sent.insert(clicks.empty() ? -1 : clicks.front());
        EXPECT_FALSE(button->isDown());  // a click never latches
        EXPECT_FALSE(button->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), form.Edit1);  // nor takes the focus
    }
    EXPECT_EQ(sent.size(), 22u);
    for (int unused : {13, 18, 19, 20}) EXPECT_EQ(sent.count(unused), 0u) << unused;
}

// No phone, or a phone listed but not open (it would not open at the start): a click neither
// opens it nor sends it anything.
TEST_F(KeypadTest, WithNoOpenPhoneAClickDoesNothing) {
    makeFormWithoutPhone().speedButton(18)->click();  // no item 0 to press
    form.reset();

    sim::VirtualPhone& early = bus.plugPhone(sim::PhoneMode::P2K);
    early.inject(sim::Fault::OpenFails);
    TForm1& form = makeFormWithoutPhone();
    ASSERT_EQ(form.MotoP2KMode1->DeviseList().Count(), 1);
    form.speedButton(18)->click();
    form.clickAction(phonekeys::KeyIndex{5});
    EXPECT_TRUE(early.requests().empty());
    EXPECT_EQ(bus.opens(), 0);
    EXPECT_FALSE(form.phoneSession().phoneOpen());
}

TEST_F(KeypadTest, WithTwoPhonesOnlyTheFirstGetsTheClick) {
    makeFormWithoutPhone();
    sim::VirtualPhone& first = attachPhone();
    sim::VirtualPhone& second = attachPhone();
    // The second arrival opened the first phone again (a no-op); the second stays closed.
    form->speedButton(12)->click();
    EXPECT_EQ(first.keys(), std::vector<std::uint8_t>{0x05});
    EXPECT_TRUE(second.requests().empty());
}

}  // namespace
}  // namespace dialdeck::app
