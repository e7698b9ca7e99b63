#include <gtest/gtest.h>

#include "app/VirtualPhoneWindow.h"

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

    for (std::uint8_t code : {0x01, 0x02, 0x0A, 0x0B, 0x2C}) window.takeEvent(keyEvent(code));
    EXPECT_EQ(window.displayText(), "12*#");
    EXPECT_EQ(window.lastKeyText(), "Last key: up");

    window.takeEvent(keyEvent(0x11));  // red clears what was typed
    EXPECT_EQ(window.displayText(), "");
    EXPECT_EQ(window.lastKeyText(), "Last key: red");
}

TEST(VirtualPhoneWindowTest, NamesEveryKeyOfTheKeypad) {
    const std::vector<std::pair<std::uint8_t, QString>> names = {
        {0x00, "0"},     {0x09, "9"},      {0x0E, "soft-left"}, {0x0F, "soft-right"},
        {0x14, "menu"},  {0x12, "green"},  {0x2D, "down"},      {0x2E, "left"},
        {0x2F, "right"}, {0x3D, "center"}, {0x10, "key 0x10"},
    };
    for (const auto& [code, name] : names) EXPECT_EQ(phoneKeyName(code), name) << int(code);
}

}  // namespace
}  // namespace dialdeck::app
