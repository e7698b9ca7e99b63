/*
 * Drives a VirtualPhoneWindow with phone events and reads back the text it shows. The events come
 * from three places: made by hand, sent by a virtual phone whose keys are pressed through the P2K
 * item, or raised by the typing command run on the window. Where the phone is pressed directly,
 * time stands still until the test moves the manual clock, so a pending letter stays pending for
 * as long as a check needs it.
 */
#include <gtest/gtest.h>

#include "app/VirtualPhoneWindow.h"

#include <QLabel>
#include <QSignalSpy>

#include <sstream>

#include "app/TypeOnScreen.h"

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "p2k/TMotoP2KMode.h"

namespace dialdeck::app {
namespace {

sim::PhoneEvent keyEvent(std::uint8_t code) {
    sim::PhoneEvent event;
    event.kind = sim::PhoneEvent::Kind::Key;
    event.key = code;
    return event;
}

TEST(VirtualPhoneWindowTest, ShowsTheModeTheTypedNumberAndTheLastKey) {
    VirtualPhoneWindow window;
    EXPECT_EQ(window.modeText(), "Mode: not attached");

    sim::PhoneEvent mode;
    mode.kind = sim::PhoneEvent::Kind::Mode;
    mode.mode = sim::PhoneMode::P2K;
    window.takeEvent(mode);
    EXPECT_EQ(window.modeText(), "Mode: P2K mode");

    // The codes 0x01, 0x02, 0x0A and 0x0B give "12*#"; 0x2C is up, which adds nothing to the
    // number but still becomes the last key.
    for (std::uint8_t code : {0x01, 0x02, 0x0A, 0x0B, 0x2C}) window.takeEvent(keyEvent(code));
    EXPECT_EQ(window.displayText(), "12*#");
    EXPECT_EQ(window.lastKeyText(), "Last key: up");

    window.takeEvent(keyEvent(0x11));  // red clears what was typed
    EXPECT_EQ(window.displayText(), "");
    // Clearing touches only the number: red itself is still recorded as the last key.
    EXPECT_EQ(window.lastKeyText(), "Last key: red");
}

TEST(VirtualPhoneWindowTest, NamesEveryKeyOfTheKeypad) {
    // The last row is a code without a name of its own, which is shown as its hexadecimal value.
    const std::vector<std::pair<std::uint8_t, QString>> names = {
        {0x00, "0"},     {0x09, "9"},      {0x0E, "soft-left"}, {0x0F, "soft-right"},
        {0x14, "menu"},  {0x12, "green"},  {0x2D, "down"},      {0x2E, "left"},
        {0x2F, "right"}, {0x3D, "center"}, {0x10, "key 0x10"},
    };
    // The code is cast to int because a std::uint8_t would be printed as a character.
    for (const auto& [code, name] : names) EXPECT_EQ(phoneKeyName(code), name) << int(code);
}

// The window on a virtual phone that keys are pressed on: the text as it is composed, the
// pending letter marked until the phone's pause ends it.
TEST(VirtualPhoneWindowTest, ShowsTheTextAsTheMultiTapEntryComposesIt) {
    sim::ManualClock clock;
    sim::VirtualBus bus(clock);
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    VirtualPhoneWindow window;
    phone.setListener([&window](const sim::PhoneEvent& event) { window.takeEvent(event); });
    QSignalSpy pending(&window, &VirtualPhoneWindow::letterPending);
    p2k::TMotoP2KMode phones(bus);
    p2k::TMotoP2KModemItem* item = phones.DeviseList().GetItem(0);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->Open());
    // The name must be one that keyNamed knows, since its result is dereferenced unchecked. A
    // failed ASSERT leaves only this lambda, not the test.
    auto press = [&](const char* name) {
        ASSERT_TRUE(item->PressKey(phonekeys::keyNamed(name)->keyIndex));
    };
    const auto* text = window.findChild<QLabel*>(QStringLiteral("ComposedText"));
    ASSERT_NE(text, nullptr);

    // With the two stars, 44 composes "H" and 33 "e"; 555 gives an "l" that is still pending, as
    // no other key has followed it. The composed text already includes that pending letter.
    for (const char* key : {"star", "4", "4", "star", "3", "3", "5", "5", "5"}) press(key);
    EXPECT_EQ(window.composedText(), "Hel");
    EXPECT_EQ(window.pendingLetter(), "l");
    EXPECT_TRUE(text->text().endsWith("<u style=\"background-color:#ffe680\">l</u>"))
        << text->text().toStdString();
    EXPECT_GE(pending.count(), 1);

    // The clock has to pass the pause before the bus dispatches. The "l" then stays in the text
    // and only its pending mark goes.
    clock.advance(1500);
    bus.dispatchNotices();
    EXPECT_EQ(window.composedText(), "Hel");
    EXPECT_EQ(window.pendingLetter(), "");
    // As the first "l" is finished, 555 starts a second one instead of cycling the old letter.
    // After 666 the right key ends the "o" at once, with no pause needed.
    for (const char* key : {"5", "5", "5", "6", "6", "6", "right"}) press(key);
    EXPECT_EQ(window.composedText(), "Hello");
    EXPECT_EQ(window.pendingLetter(), "");
    EXPECT_EQ(window.displayText(), "*44*33555555666");  // the number display goes on

    press("red");
    EXPECT_EQ(window.composedText(), "");
}

// dialdeckctl --virtual type: the window shows the text as the presses reach the phone, the
// pending letter marked, and what it ends with; a text that cannot be typed shows no window.
TEST(VirtualPhoneWindowTest, DialdeckctlTypesIntoIt) {
    std::ostringstream out;
    std::ostringstream err;
    ctl::TypeArguments arguments;
    arguments.words = {"Hello"};
    // Both l's of "Hello" are on key 5, so something must part them; here it is the right key and
    // not a pause.
    arguments.advance = multitap::Advance::Right;
    VirtualPhoneWindow window;
    QStringList pending;
    // Keeps the composed text at every signal, so that finding "Hel" later proves the window
    // followed the presses and did not just receive the final text.
    QObject::connect(&window, &VirtualPhoneWindow::letterPending,
                     [&] { pending << window.composedText(); });
    ASSERT_EQ(typeInPhoneWindow(arguments, {out, err}, window, false), ctl::kExitOk) << err.str();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.modeText(), "Mode: P2K mode");
    EXPECT_EQ(window.composedText(), "Hello");
    EXPECT_EQ(window.pendingLetter(), "");
    EXPECT_TRUE(pending.contains("Hel")) << pending.join(' ').toStdString();
    EXPECT_NE(err.str().find("virtual phone: text \"Hello\""), std::string::npos) << err.str();

    // A fresh window is needed, as the first is already visible and has a last key. The "a" could
    // be typed, but "~" has the whole text refused before any key is pressed.
    VirtualPhoneWindow untouched;
    arguments.words = {"a~"};
    EXPECT_EQ(typeInPhoneWindow(arguments, {out, err}, untouched, false), ctl::kExitUsage);
    EXPECT_FALSE(untouched.isVisible());
    EXPECT_EQ(untouched.lastKeyText(), "Last key: none");
}

}  // namespace
}  // namespace dialdeck::app
