/*
 * Drives the modem list through plugging, unplugging and teardown on a virtual USB bus. A test
 * plugs devices, builds a mode object or a bare list on the bus, then changes the bus; the list
 * catches up when dispatchNotices delivers what is pending, or when Refresh is called directly.
 * Handlers set on the mode object collect debug reports and count arrivals and removals. Checks on
 * the bus's handles then show whether the ports that were opened have been closed again, and
 * closed once.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "AtFixture.h"
#include "at/TMotoATMode.h"

namespace dialdeck::at::testing {
namespace {

using sim::PhoneMode;

class ModemListTest : public AtFixture {
  protected:
    std::vector<std::string> ids(TMotoATModemList& list) {
        std::vector<std::string> out;
        // Ids are collected in index order, so comparing the result with a vector checks the order
        // of the items as well as which are there.
        for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->ModemInfo().Id);
        return out;
    }
};

TEST_F(ModemListTest, ListsOnlyModemsPresentAtCreation) {
    // The mouse and the P2K phone are there to be left out: three devices on the bus, one item in
    // the list.
    bus.plugMouse();
    sim::VirtualPhone& p2k = bus.plugPhone(PhoneMode::P2K);
    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    (void)p2k;

    TMotoATMode mode{bus};
    ASSERT_EQ(mode.DeviseList().Count(), 1);
    EXPECT_EQ(mode.DeviseList().GetItem(0)->ModemInfo().DevicePath, modem.modemPath());
    EXPECT_EQ(mode.DeviseList().GetItem(0)->ModemInfo().DeviceDesc, "Motorola USB Modem");
    // An index outside the list gives null on either side; with one item only 0 is valid.
    EXPECT_EQ(mode.DeviseList().GetItem(-1), nullptr);
    EXPECT_EQ(mode.DeviseList().GetItem(1), nullptr);
}

// Two modems listed and open, with the reports of their opening cleared.
class TwoOpenModemsTest : public ModemListTest {
  protected:
    void SetUp() override {
        // The handler goes in before the ports are opened, so whatever opening reports is caught
        // and then cleared. A failed assertion here keeps the test body from running with a null
        // or closed item.
        mode.SetOnDebug(recorder());
        ASSERT_TRUE(mode.DeviseList().GetItem(0)->Open());
        ASSERT_TRUE(mode.DeviseList().GetItem(1)->Open());
        reports.clear();
    }

    // Members are built in this order, so both phones are on the bus when mode makes its list, and
    // they get indices 0 and 1. Moving mode above them would leave its list empty in SetUp.
    sim::VirtualPhone& first = bus.plugPhone(PhoneMode::Modem);
    sim::VirtualPhone& second = bus.plugPhone(PhoneMode::Modem);
    TMotoATMode mode{bus};
};

TEST_F(TwoOpenModemsTest, FirstOfTwoUnpluggedTheSecondMovesToIndexZero) {
    // Taken before the unplug, so the later comparison shows that the same object moved from index
    // 1 to 0 and was not made anew.
    TMotoATModemItem* survivor = mode.DeviseList().GetItem(1);

    first.unplug();
    bus.dispatchNotices();

    EXPECT_EQ(ids(mode.DeviseList()), (std::vector<std::string>{second.usbId()}));
    EXPECT_EQ(mode.DeviseList().GetItem(0), survivor);
    EXPECT_TRUE(survivor->IsOpen());  // the item that stays keeps its open port
    EXPECT_EQ(reports, (std::vector<Report>{info("Phone Close")}));
    EXPECT_EQ(bus.openHandles(), 1);
}

TEST_F(TwoOpenModemsTest, BothUnpluggedAreDeletedInOneRefresh) {
    first.unplug();
    second.unplug();
    // No notices are dispatched, so this one pass has to find both gone. Deleting index 0 moves
    // the other item there, and a pass that then stepped on to index 1 would miss it.
    mode.DeviseList().Refresh();

    EXPECT_EQ(mode.DeviseList().Count(), 0);
    EXPECT_EQ(reports, (std::vector<Report>{info("Phone Close"), info("Phone Close")}));
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

TEST_F(TwoOpenModemsTest, HandlersThatReplaceThemselvesRunToTheirEnd) {
    // Each handler drops itself, then uses what it holds. The note lives on the heap, so a
    // handler destroyed while it runs shows in the sanitizer build.
    const std::string note(64, '+');
    std::vector<std::string> seen;
    // The handler owns its copy of note, which dies with it, while seen is held by reference and
    // outlives it.
    mode.SetOnDebug(
        [this, &seen, note](TMotoATModemItem&, const std::string& text, TDebugType, bool) {
            mode.SetOnDebug(nullptr);
            seen.push_back(text + note);
        });
    mode.SetOnArrival([&seen, note](TMotoATMode& sender) {
        sender.SetOnArrival(nullptr);
        seen.push_back("arrival" + note);
    });
    ASSERT_TRUE(mode.DeviseList().GetItem(0)->Close());
    // A mouse is enough to raise OnArrival; no modem has to come.
    bus.plugMouse();
    bus.dispatchNotices();
    EXPECT_EQ(seen, (std::vector<std::string>{"Phone Close" + note, "arrival" + note}));
    // Clearing the handler on the mode object has to clear it on the items already listed too.
    EXPECT_FALSE(mode.DeviseList().GetItem(0)->OnDebugEvent());
    EXPECT_FALSE(mode.OnArrival());
}

TEST_F(ModemListTest, AnyUsbArrivalRaisesOnArrivalWithTheListInStep) {
    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    TMotoATMode mode{bus};
    ASSERT_TRUE(mode.DeviseList().GetItem(0)->Open());
    // The item is open and its address is kept: if the refresh after the mouse replaced it, the
    // pointer or the open state would differ.
    TMotoATModemItem* item = mode.DeviseList().GetItem(0);
    int arrivals = 0;
    int removals = 0;
    mode.SetOnArrival([&](TMotoATMode& sender) {
        EXPECT_EQ(&sender, &mode);
        ++arrivals;
    });
    mode.SetOnRemove([&](TMotoATMode&) { ++removals; });

    const std::string mouse = bus.plugMouse();
    bus.dispatchNotices();
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(ids(mode.DeviseList()), (std::vector<std::string>{modem.usbId()}));
    EXPECT_EQ(mode.DeviseList().GetItem(0), item);
    EXPECT_TRUE(item->IsOpen());

    bus.unplugDevice(mouse);
    bus.dispatchNotices();
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(mode.DeviseList().GetItem(0), item);
}

TEST_F(ModemListTest, NewItemsGetTheDebugHandlerBeforeOnArrival) {
    // The bus is empty here, so the item can only come from the arrival notice handled below.
    TMotoATMode mode{bus};
    mode.SetOnDebug(recorder());
    bool handlerSeen = false;
    mode.SetOnArrival([&](TMotoATMode& sender) {
        TMotoATModemItem* item = sender.DeviseList().GetItem(0);
        // A failed assertion only leaves the lambda; handlerSeen then stays false and fails the
        // test body as well.
        ASSERT_NE(item, nullptr);
        handlerSeen = static_cast<bool>(item->OnDebugEvent());
    });

    bus.plugPhone(PhoneMode::Modem);
    bus.dispatchNotices();
    EXPECT_TRUE(handlerSeen);

    mode.SetOnDebug(nullptr);
    EXPECT_FALSE(mode.DeviseList().GetItem(0)->OnDebugEvent());
}

TEST_F(ModemListTest, AnErrorInAHandlerIsSwallowedAndTheNextNoticeServed) {
    TMotoATMode mode{bus};
    int arrivals = 0;
    mode.SetOnArrival([&](TMotoATMode&) {
        // Counting comes before the throw, so the failed call is included: one for the mouse, one
        // for the phone.
        if (++arrivals == 1) throw std::runtime_error("handler failed");
    });
    bus.plugMouse();
    bus.dispatchNotices();
    bus.plugPhone(PhoneMode::Modem);
    bus.dispatchNotices();

    EXPECT_EQ(arrivals, 2);
    EXPECT_EQ(mode.DeviseList().Count(), 1);
}

TEST_F(ModemListTest, AThrowingReportWhileAnItemGoesStillClosesIt) {
    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    TMotoATMode mode{bus};
    ASSERT_TRUE(mode.DeviseList().GetItem(0)->Open());
    // Set after Open, so the first report to throw is one made while the item is being removed.
    mode.SetOnDebug([](TMotoATModemItem&, const std::string&, TDebugType, bool) {
        throw std::runtime_error("report failed");
    });
    modem.unplug();
    bus.dispatchNotices();
    EXPECT_EQ(mode.DeviseList().Count(), 0);
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

TEST_F(ModemListTest, AddDeviseKeepsTheFirstItemOfADevice) {
    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    TMotoATModemList list{bus};
    usb::TUSBDevise again = modemRecord(modem);
    // Only the path is changed, so the listed path below tells whether the first record was kept
    // or overwritten.
    again.DevicePath = "elsewhere";

    EXPECT_EQ(list.AddDevise(again), nullptr);
    EXPECT_EQ(list.GetItem(0)->ModemInfo().DevicePath, modem.modemPath());
    EXPECT_EQ(list.FindDevise(modem.usbId()), list.GetItem(0));
    // The listed id is a prefix of this one, so a lookup that matched only the beginning would
    // wrongly succeed.
    EXPECT_EQ(list.FindDevise(modem.usbId() + "0"), nullptr);
}

TEST_F(ModemListTest, AboutIsFixed) {
    TMotoATMode mode{bus};
    const std::string banner = mode.About();
    mode.SetAbout("something else");
    EXPECT_EQ(mode.About(), banner);
    EXPECT_FALSE(banner.empty());
}

TEST_F(ModemListTest, DestroyingTheComponentClosesOpenPorts) {
    bus.plugPhone(PhoneMode::Modem);
    {
        // The inner scope ends the component's life while the bus and the reports live on to be
        // checked.
        TMotoATMode mode{bus};
        mode.SetOnDebug(recorder());
        ASSERT_TRUE(mode.DeviseList().GetItem(0)->Open());
        reports.clear();
    }
    EXPECT_EQ(reports, (std::vector<Report>{info("Phone Close")}));
    EXPECT_TRUE(bus.everyHandleClosedOnce());
    // The bus must hold no watch after the component is gone, or a later notice could reach a
    // destroyed object.
    EXPECT_EQ(bus.watchCount(), 0u);
}

}  // namespace
}  // namespace dialdeck::at::testing
