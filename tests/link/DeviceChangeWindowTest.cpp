/*
 * Runs a DeviceChangeWindow on a simulated bus and checks which messages reach its handler and
 * what the sender gets back. Plugging a device has to be followed by dispatchNotices() before the
 * tests look at the result, while sendMessage() returns the window's answer directly. The handlers
 * note the wParam of each message in the fixture's `seen`, which outlives the windows because they
 * are local to the test bodies.
 */
#include "link/DeviceChangeWindow.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "usb/USBCtrls.h"

namespace dialdeck::link {
namespace {

using namespace usb;

class DeviceChangeWindowTest : public ::testing::Test {
  protected:
    sim::ManualClock clock;
    // The bus is built from the clock, so the clock must stay declared before it.
    sim::VirtualBus bus{clock};
    std::vector<std::uintptr_t> seen;
};

TEST_F(DeviceChangeWindowTest, RegisteredWindowHearsItsClassOnly) {
    DeviceChangeWindow window(bus, [&](WindowMessage& m) { seen.push_back(m.wParam); });
    EXPECT_TRUE(RegisterInterfaceNotification(bus, kP2KCommandInterfaceClass, window.window()));

    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::Modem);
    bus.dispatchNotices();
    EXPECT_TRUE(seen.empty());  // a modem shows no P2K interface

    // The same phone now shows the interface the window registered for. Comparing the whole vector
    // also proves that exactly one notice came, with nothing left over from the modem.
    phone.plug(sim::PhoneMode::P2K);
    bus.dispatchNotices();
    EXPECT_EQ(seen, (std::vector<std::uintptr_t>{DBT_DEVICEARRIVAL}));

    // A registration the host refuses must come back as false and not pass unnoticed.
    bus.setRegistrationsFail(true);
    EXPECT_FALSE(RegisterInterfaceNotification(bus, GUID_DEVINTERFACE_USB_DEVICE, window.window()));
}

TEST_F(DeviceChangeWindowTest, DeviceChangeAnswersZeroAndSwallowsErrors) {
    DeviceChangeWindow window(bus, [&](WindowMessage& m) {
        seen.push_back(m.wParam);
        // The 42 is set before the throw so that the answer of 0 below can't simply be the
        // handler's own result. The second send shows that an exception doesn't stop later
        // messages from reaching the handler.
        m.result = 42;
        throw std::runtime_error("handler failed");
    });
    WindowMessage message;
    message.msg = WM_DEVICECHANGE;
    message.wParam = DBT_DEVICEARRIVAL;
    EXPECT_EQ(bus.sendMessage(window.window(), message), 0);
    EXPECT_EQ(bus.sendMessage(window.window(), message), 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(bus.defWindowProcCalls(), 0);
}

TEST_F(DeviceChangeWindowTest, OtherMessagesGoToTheDefaultHandling) {
    DeviceChangeWindow window(bus, [&](WindowMessage& m) { seen.push_back(m.wParam); });
    // 7 differs from the 0 that a device change answers, so the result must have come from the
    // default handling.
    bus.setDefWindowProcResult(7);
    WindowMessage message;
    message.msg = 0x0010;  // WM_CLOSE
    EXPECT_EQ(bus.sendMessage(window.window(), message), 7);
    EXPECT_EQ(bus.defWindowProcCalls(), 1);
    EXPECT_TRUE(seen.empty());
}

TEST_F(DeviceChangeWindowTest, AGoneWindowHearsNothing) {
    {
        DeviceChangeWindow window(bus, [&](WindowMessage& m) { seen.push_back(m.wParam); });
        RegisterInterfaceNotification(bus, GUID_DEVINTERFACE_USB_DEVICE, window.window());
        // The mouse arrives while the window is still registered, but the notice is dispatched
        // only after the window is destroyed, so a leftover registration would show up here.
        bus.plugMouse();
    }
    bus.dispatchNotices();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(bus.windowCount(), 0u);
}

}  // namespace
}  // namespace dialdeck::link
