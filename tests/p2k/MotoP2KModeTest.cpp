#include <stdexcept>

#include "P2KFixture.h"

namespace dialdeck::p2k::testing {
namespace {

using sim::Fault;

class MotoP2KModeTest : public P2KFixture {
  protected:
    void watch() {
        mode->SetOnArrival([this](TMotoP2KMode& sender) {
            EXPECT_EQ(&sender, mode.get());
            events.push_back("arrival " + std::to_string(sender.DeviseList().Count()));
        });
        mode->SetOnRemove([this](TMotoP2KMode& sender) {
            events.push_back("remove " + std::to_string(sender.DeviseList().Count()));
        });
    }

    std::vector<std::string> events;
};

TEST_F(MotoP2KModeTest, WithoutPhonesTheListIsEmpty) {
    phone->unplug();
    bus.dispatchNotices();
    TMotoP2KModemList& list = mode->DeviseList();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Close Phone"}));
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

TEST_F(MotoP2KModeTest, TheBannerIsFixed) {
    const std::string about = mode->About();
    EXPECT_FALSE(about.empty());
    mode->SetAbout("something else");
    EXPECT_EQ(mode->About(), about);
}

TEST_F(MotoP2KModeTest, OpenAndCloseReportTheirOutcome) {
    TMotoP2KModemItem& it = *item();
    EXPECT_TRUE(it.Open());  // already open: no report, no second open
    EXPECT_EQ(bus.opens(), 1);
    EXPECT_TRUE(it.Close());
    EXPECT_FALSE(it.IsOpen());
    EXPECT_FALSE(it.Close());  // not open

    phone->inject(Fault::OpenFails);
    EXPECT_FALSE(it.Open());
    EXPECT_EQ(it.Handle(), 0u);
    EXPECT_TRUE(it.Open());
    phone->inject(Fault::CloseFails);
    EXPECT_FALSE(it.Close());
    EXPECT_TRUE(it.IsOpen());  // the handle stays

    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Close Phone", "Close Phone Failed", "Open Phone Failed",
                                        "Open Phone", "Close Phone Failed"}));
    const std::vector<TDebugType> types = {TDebugType::dtInformation, TDebugType::dtError,
                                           TDebugType::dtError, TDebugType::dtInformation,
                                           TDebugType::dtError};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].type, types[i]) << reports[i].text;
        EXPECT_FALSE(reports[i].subError);
        EXPECT_EQ(reports[i].item, &it);
    }
}

TEST_F(MotoP2KModeTest, RefreshKeepsItemsThatStayAndDeletesEveryGoneOne) {
    TMotoP2KModemItem* first = item();
    ASSERT_TRUE(first->PressKey(phonekeys::KeyIndex{1}));
    sim::VirtualPhone& second = bus.plugPhone();
    sim::VirtualPhone& third = bus.plugPhone();
    bus.dispatchNotices();
    ASSERT_EQ(mode->DeviseList().Count(), 3);
    EXPECT_EQ(item(), first);  // the same item, still open, counter kept
    EXPECT_TRUE(first->IsOpen());
    EXPECT_EQ(first->Sequence(), 1u);
    EXPECT_EQ(mode->DeviseList().GetItem(1)->ModemInfo().Id, second.p2kId());
    EXPECT_EQ(mode->DeviseList().AddDevise(first->ModemInfo()), nullptr);

    // The first two go at once: one refresh deletes both, closing each.
    ASSERT_TRUE(mode->DeviseList().GetItem(1)->Open());
    reports.clear();
    phone->unplug();
    second.unplug();
    mode->DeviseList().Refresh();
    ASSERT_EQ(mode->DeviseList().Count(), 1);
    EXPECT_EQ(item()->ModemInfo().Id, third.p2kId());
    EXPECT_EQ(texts(), (std::vector<std::string>{"Close Phone", "Close Phone"}));
    EXPECT_EQ(bus.openHandles(), 0);
}

TEST_F(MotoP2KModeTest, ARepluggedPhoneComesBackAsANewItemWithTheHandler) {
    watch();
    ASSERT_TRUE(item()->PressKey(phonekeys::KeyIndex{1}));
    phone->unplug();
    bus.dispatchNotices();
    EXPECT_EQ(events, (std::vector<std::string>{"remove 0"}));  // deleted before OnRemove
    EXPECT_EQ(texts(), (std::vector<std::string>{"Key Down", "Close Phone"}));

    bool handlerSet = false;
    mode->SetOnArrival([&](TMotoP2KMode& sender) {
        TMotoP2KModemItem* fresh = sender.DeviseList().GetItem(0);
        ASSERT_NE(fresh, nullptr);
        handlerSet = static_cast<bool>(fresh->OnDebugEvent());
        EXPECT_FALSE(fresh->IsOpen());
        EXPECT_EQ(fresh->Sequence(), 0u);
        EXPECT_TRUE(fresh->Open());
    });
    phone->plug(sim::PhoneMode::P2K);
    bus.dispatchNotices();
    EXPECT_TRUE(handlerSet);
    EXPECT_EQ(texts().back(), "Open Phone");
}

TEST_F(MotoP2KModeTest, OtherNoticesDoNothingNotEvenARefresh) {
    watch();
    const int enumerations = bus.enumerations();
    // What the host hands on that is neither an arrival nor a removal, and the changes of the
    // other kind of device.
    bus.postChange(usb::DeviceKind::P2KInterface, usb::TDeviceChangeKind::dcNone);
    bus.postChange(usb::DeviceKind::ModemPort, usb::TDeviceChangeKind::dcArrival);
    bus.postChange(usb::DeviceKind::ModemPort, usb::TDeviceChangeKind::dcRemove);
    bus.dispatchNotices();
    EXPECT_EQ(bus.enumerations(), enumerations);
    EXPECT_TRUE(events.empty());
}

TEST_F(MotoP2KModeTest, AnErrorInOnArrivalIsSwallowedAndTheNextNoticeHandled) {
    int calls = 0;
    mode->SetOnArrival([&](TMotoP2KMode&) {
        ++calls;
        throw std::runtime_error("handler failed");
    });
    bus.plugPhone();
    bus.plugPhone();
    bus.dispatchNotices();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(mode->DeviseList().Count(), 3);
}

TEST_F(MotoP2KModeTest, AThrowingReportWhileAnItemGoesStillClosesIt) {
    mode->SetOnDebug([](TMotoP2KModemItem&, const std::string&, TDebugType, bool) {
        throw std::runtime_error("report failed");
    });
    phone->unplug();
    bus.dispatchNotices();
    EXPECT_EQ(mode->DeviseList().Count(), 0);
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

// Phones present at start are listed, not opened, and announced by no arrival: the first
// notice after the start raises one arrival, for the phone it brings.
TEST_F(MotoP2KModeTest, PhonesPresentAtStartRaiseNoArrival) {
    mode.reset();
    bus.plugPhone();
    bus.dispatchNotices();  // no component listens: the notice goes nowhere
    mode = std::make_unique<TMotoP2KMode>(bus);
    mode->SetOnDebug(recorder());
    watch();
    ASSERT_EQ(mode->DeviseList().Count(), 2);

    const sim::VirtualPhone& third = bus.plugPhone();
    bus.dispatchNotices();
    EXPECT_EQ(events, (std::vector<std::string>{"arrival 3"}));
    EXPECT_EQ(mode->DeviseList().GetItem(2)->ModemInfo().Id, third.p2kId());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(mode->DeviseList().GetItem(i)->IsOpen()) << i;
    EXPECT_EQ(bus.opens(), 1);  // the fixture's, before the restart
}

// The component calls a copy of each handler: a handler may replace itself (or clear itself)
// while it runs, and its own state lives on until it returns.
TEST_F(MotoP2KModeTest, AHandlerThatReplacesItselfRunsToItsEnd) {
    // Marks `gone` when the last copy of the handler that holds it is destroyed.
    struct Witness {
        bool* gone;
        ~Witness() { *gone = true; }
    };
    bool arrivalGone = false, removeGone = false, debugGone = false;
    bool arrivalGoneWhileRunning = true, removeGoneWhileRunning = true,
         debugGoneWhileRunning = true;

    mode->SetOnArrival([witness = std::make_shared<Witness>(&arrivalGone), gone = &arrivalGone,
                        seen = &arrivalGoneWhileRunning](TMotoP2KMode& sender) {
        bool* const goneFlag = gone;  // the closure may be gone after the next line
        bool* const seenFlag = seen;
        sender.SetOnArrival(nullptr);
        *seenFlag = *goneFlag;
    });
    mode->SetOnRemove([witness = std::make_shared<Witness>(&removeGone), gone = &removeGone,
                       seen = &removeGoneWhileRunning](TMotoP2KMode& sender) {
        bool* const goneFlag = gone;
        bool* const seenFlag = seen;
        sender.SetOnRemove([](TMotoP2KMode&) {});
        *seenFlag = *goneFlag;
    });
    sim::VirtualPhone& second = bus.plugPhone();
    bus.dispatchNotices();
    second.unplug();
    bus.dispatchNotices();
    EXPECT_FALSE(arrivalGoneWhileRunning);
    EXPECT_FALSE(removeGoneWhileRunning);
    EXPECT_TRUE(arrivalGone);  // and once it returned, it went
    EXPECT_TRUE(removeGone);

    // The item's debug handler: the component hands out its own copy, so the one the item
    // calls is the item's to replace.
    TMotoP2KModemItem& it = *item();
    ASSERT_TRUE(it.Close());
    mode->SetOnDebug([witness = std::make_shared<Witness>(&debugGone), gone = &debugGone,
                      seen = &debugGoneWhileRunning,
                      this](TMotoP2KModemItem&, const std::string&, TDebugType, bool) {
        bool* const goneFlag = gone;
        bool* const seenFlag = seen;
        mode->SetOnDebug(nullptr);  // replaces the item's handler too
        *seenFlag = *goneFlag;
    });
    ASSERT_TRUE(it.Open());
    EXPECT_FALSE(debugGoneWhileRunning);
    EXPECT_TRUE(debugGone);
}

// The list destroys its items the last one first, each closing its device as it goes.
TEST_F(MotoP2KModeTest, DestroyingTheListClosesTheLastItemFirst) {
    bus.plugPhone();
    bus.plugPhone();
    bus.dispatchNotices();
    ASSERT_EQ(mode->DeviseList().Count(), 3);
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i)
        order.insert(order.begin(), mode->DeviseList().GetItem(i)->ModemInfo().Id);
    for (int i = 1; i < 3; ++i) ASSERT_TRUE(mode->DeviseList().GetItem(i)->Open());

    std::vector<std::string> closed;
    mode->SetOnDebug([&closed](TMotoP2KModemItem& it, const std::string& text, TDebugType, bool) {
        if (text == "Close Phone") closed.push_back(it.ModemInfo().Id);
    });
    mode.reset();
    EXPECT_EQ(closed, order);
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

TEST_F(MotoP2KModeTest, AnEmptyDebugHandlerClearsEveryItems) {
    bus.plugPhone();
    bus.dispatchNotices();
    ASSERT_TRUE(mode->DeviseList().GetItem(1)->OnDebugEvent());
    mode->SetOnDebug(nullptr);
    EXPECT_FALSE(mode->DeviseList().GetItem(0)->OnDebugEvent());
    EXPECT_FALSE(mode->DeviseList().GetItem(1)->OnDebugEvent());
}

TEST_F(MotoP2KModeTest, WithoutARegistrationNoNoticeArrives) {
    mode.reset();
    bus.setWatchesFail(true);
    mode = std::make_unique<TMotoP2KMode>(bus);
    watch();
    bus.plugPhone();
    bus.dispatchNotices();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(mode->DeviseList().Count(), 1);  // what the constructor found
}

TEST_F(MotoP2KModeTest, HandlersThatReplaceThemselvesRunToTheirEnd) {
    // Each handler drops itself, then uses what it holds. The note lives on the heap, so a
    // handler destroyed while it runs shows in the sanitizer build.
    const std::string note(64, '+');
    std::vector<std::string> seen;
    mode->SetOnDebug(
        [this, &seen, note](TMotoP2KModemItem&, const std::string& text, TDebugType, bool) {
            mode->SetOnDebug(nullptr);
            seen.push_back(text + note);
        });
    mode->SetOnArrival([&seen, note](TMotoP2KMode& sender) {
        sender.SetOnArrival(nullptr);
        seen.push_back("arrival" + note);
    });
    ASSERT_TRUE(item()->Close());
    bus.plugPhone();
    bus.dispatchNotices();
    EXPECT_EQ(seen, (std::vector<std::string>{"Close Phone" + note, "arrival" + note}));
    EXPECT_FALSE(item()->OnDebugEvent());
    EXPECT_FALSE(mode->OnArrival());
}

// A host that answers every open with 0, which is never a handle.
class ZeroHandleBus : public sim::VirtualBus {
  public:
    using VirtualBus::VirtualBus;
    usb::DeviceHandle open(const std::string&) override { return 0; }
};

TEST_F(MotoP2KModeTest, AnOpenThatGivesNoHandleFails) {
    ZeroHandleBus zeroBus{clock};
    zeroBus.plugPhone(sim::PhoneMode::P2K);
    TMotoP2KMode zeroMode(zeroBus);
    zeroMode.SetOnDebug(recorder());
    TMotoP2KModemItem& it = *zeroMode.DeviseList().GetItem(0);
    EXPECT_FALSE(it.Open());
    EXPECT_FALSE(it.IsOpen());
    EXPECT_EQ(texts(), (std::vector<std::string>{"Open Phone Failed"}));
}

TEST_F(MotoP2KModeTest, DestroyingTheComponentClosesOpenItems) {
    mode.reset();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Close Phone"}));
    EXPECT_TRUE(bus.everyHandleClosedOnce());
    EXPECT_EQ(bus.watchCount(), 0u);
}

}  // namespace
}  // namespace dialdeck::p2k::testing
