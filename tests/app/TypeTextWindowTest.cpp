// "Type text..." on the virtual phone: the text typed key by key from the event loop, with the
// pauses on the test's clock; cancel, a character that cannot be typed, a phone that stops
// answering, and the main window closing while it types.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "MemoryTextFiles.h"
#include "app/TypeTextWindow.h"

namespace dialdeck::app {
namespace {

using testing::FormFixture;

class TypeTextWindowTest : public ::testing::Test, public FormFixture {
  protected:
    TypeTextWindowTest() {
        makeFormWithoutPhone();
        phone = &attachPhone();
        form->typeTextAction()->trigger();  // File > Type text...
        window = &form->typeTextWindow();
        // A pause passes on the bus's clock, where the phone ends its pending letter.
        window->setPauseRunner([this](std::uint32_t ms, std::function<void()> then) {
            QTimer::singleShot(0, window, [this, ms, then = std::move(then)] {
                clock.advance(ms);
                bus.dispatchNotices();
                then();
            });
        });
    }

    void type(const QString& text) {
        window->textField()->setPlainText(text);
        window->typeButton()->click();
    }
    // Runs the event loop until the condition holds (or a bound of rounds has passed).
    bool runUntil(const std::function<bool()>& condition) {
        for (int round = 0; round < 20000 && !condition(); ++round) {
            QCoreApplication::processEvents();
        }
        return condition();
    }
    std::size_t keys() const { return phone->keys().size(); }

    sim::VirtualPhone* phone = nullptr;
    TypeTextWindow* window = nullptr;
};

TEST_F(TypeTextWindowTest, TypesHiKeyByKeyWithThePausesOnTheClock) {
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->pauseChoice()->isChecked());
    type("Hi");
    EXPECT_TRUE(window->typing());
    EXPECT_EQ(keys(), 0u) << "no key before the event loop runs: nothing blocks the click";
    ASSERT_TRUE(runUntil([this] { return !window->typing(); }));
    EXPECT_EQ(phone->typedText(), "Hi");
    EXPECT_EQ(window->message(), "Typed 2 characters.");
    EXPECT_EQ(window->progress()->value(), 2);
    EXPECT_EQ(window->progress()->maximum(), 2);
}

TEST_F(TypeTextWindowTest, CancelStopsBeforeTheNextKeyAndTheKeypadWaitsMeanwhile) {
    window->rightChoice()->setChecked(true);
    type("the quick brown fox jumps over the lazy dog");
    ASSERT_TRUE(runUntil([this] { return window->progress()->value() >= 3; }));

    const std::size_t before = keys();
    form->clickAction(phonekeys::KeyIndex{5});  // refused while it types
    EXPECT_EQ(keys(), before);

    window->cancelButton()->click();
    EXPECT_FALSE(window->typing());
    EXPECT_TRUE(window->message().startsWith("Cancelled after 3 of 43 characters"))
        << window->message().toStdString();
    runUntil([] { return false; });
    EXPECT_EQ(keys(), before) << "a key after the cancel";
    EXPECT_EQ(phone->typedText().substr(0, 3), "the");

    form->clickAction(phonekeys::KeyIndex{5});  // the keypad works again
    EXPECT_EQ(keys(), before + 1);
}

TEST_F(TypeTextWindowTest, ACharacterOfNoKeyIsRefusedBeforeAnyKey) {
    type("ok~");
    EXPECT_FALSE(window->typing());
    EXPECT_EQ(window->message().toStdString(),
              "character 3, '~', is on no key of the layout\nnothing was typed");
    runUntil([] { return false; });
    EXPECT_EQ(keys(), 0u);
}

TEST_F(TypeTextWindowTest, APhoneThatStopsAnsweringEndsItClosed) {
    window->rightChoice()->setChecked(true);
    type("hello");
    ASSERT_TRUE(runUntil([this] { return keys() >= 2; }));
    phone->inject(sim::Fault::WaitFails);
    ASSERT_TRUE(runUntil([this] { return !window->typing(); }));
    EXPECT_TRUE(window->message().startsWith("The phone did not take the key for character"))
        << window->message().toStdString();
    EXPECT_FALSE(form->phoneSession().phoneOpen());
}

TEST_F(TypeTextWindowTest, ClosingEitherWindowStopsIt) {
    window->rightChoice()->setChecked(true);
    type("the quick brown fox");
    ASSERT_TRUE(runUntil([this] { return keys() >= 2; }));
    window->close();
    EXPECT_FALSE(window->typing());
    std::size_t before = keys();
    runUntil([] { return false; });
    EXPECT_EQ(keys(), before);

    form->typeTextAction()->trigger();
    type("the quick brown fox");
    ASSERT_TRUE(runUntil([this, before] { return keys() >= before + 2; }));
    form->close();
    EXPECT_FALSE(window->typing());
    before = keys();
    runUntil([] { return false; });
    EXPECT_EQ(keys(), before);
}

}  // namespace
}  // namespace dialdeck::app
