// The window and its two links: opening the first P2K phone on arrival, the status lines, and
// the switch-over of phones attached as modems.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using sim::PhoneMode;
using testing::FormFixture;

// Adds shorthand for the two status labels. The window must have been made before either helper is
// called, since both go through form.
class LinksTest : public ::testing::Test, public FormFixture {
  protected:
    std::pair<QString, QString> statusLines() const {
        return {form->Label24->text(), form->Label25->text()};
    }
    // Calls the timer's handler directly, so a test neither waits a second nor needs a running
    // event loop.
    std::pair<QString, QString> tick() {
        form->Timer1Timer();
        return statusLines();
    }

    // Telephone line first, cable line second, spelled exactly as the window shows them. When a
    // phone is found the first line is empty.
    const std::pair<QString, QString> notFound{"Telephone not phound", "Try cable again"};
    const std::pair<QString, QString> found{"", "Telephone phound"};
};

TEST_F(LinksTest, StatusLinesFollowTheFirstP2KPhone) {
    makeFormWithoutPhone();
    EXPECT_EQ(statusLines(), (std::pair<QString, QString>{"Telephone", "Cable"}));
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_TRUE(form->Timer1->isActive());

    EXPECT_EQ(tick(), notFound);  // no phone

    sim::VirtualPhone& phone = attachPhone();
    EXPECT_EQ(tick(), found);

    // The bus holds the news of the removal until notices are dispatched; only then can the next
    // tick see that the phone is gone.
    phone.unplug();
    bus.dispatchNotices();
    EXPECT_EQ(tick(), notFound);
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

// Phones plugged in before the start are served as on their arrival, before the first tick.
TEST_F(LinksTest, PhonesPresentAtStartAreServedAsOnTheirArrival) {
    // No notices are dispatched before the window is made, so whatever happens to these three
    // phones is the work of its construction.
    sim::VirtualPhone& first = bus.plugPhone(PhoneMode::P2K);
    sim::VirtualPhone& second = bus.plugPhone(PhoneMode::P2K);
    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    makeFormWithoutPhone();
    p2k::TMotoP2KModemList& phones = form->MotoP2KMode1->DeviseList();
    ASSERT_EQ(phones.Count(), 2);
    EXPECT_TRUE(phones.GetItem(0)->IsOpen());
    EXPECT_FALSE(phones.GetItem(1)->IsOpen());  // only the first, as on an arrival
    EXPECT_EQ(modem.atLines(), std::vector<std::string>{"AT+Mode=8"});
    EXPECT_EQ(tick(), found);

    form->speedButton(12)->click();
    EXPECT_EQ(first.keys(), std::vector<std::uint8_t>{0x05});
    EXPECT_TRUE(second.requests().empty());

    // The switched modem comes back in P2K mode; the first phone stays the one that is used.
    bus.dispatchNotices();
    // The first dispatch reports the modem's departure, the advance lets it return in P2K mode,
    // and the second dispatch reports that arrival.
    bus.advance();
    bus.dispatchNotices();
    ASSERT_EQ(modem.mode(), PhoneMode::P2K);
    EXPECT_EQ(phones.Count(), 3);
    EXPECT_EQ(phones.GetItem(0)->ModemInfo().Id, first.p2kId());
    EXPECT_EQ(bus.opens(), 2);  // the first phone and the modem's port
}

TEST_F(LinksTest, APhoneThatWillNotOpenAtStartIsOpenedAtItsNextArrival) {
    // The fault is injected without kForever, and the later arrival shows that it no longer holds
    // then.
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
    phone.inject(sim::Fault::OpenFails);
    makeFormWithoutPhone();
    EXPECT_EQ(tick(), notFound);
    phone.plug(PhoneMode::P2K);
    bus.dispatchNotices();
    EXPECT_EQ(tick(), found);
}

TEST_F(LinksTest, AnArrivalWhileTheFirstPhoneIsOpenChangesNothing) {
    makeForm();
    // Opening the phone afresh could change its handle or the bus's count of opens, so both are
    // kept for comparison.
    p2k::TMotoP2KModemItem* first = form->phoneSession().phoneInUse();
    const usb::DeviceHandle handle = first->Handle();
    const int opens = bus.opens();

    attachPhone();
    EXPECT_EQ(form->phoneSession().phoneInUse(), first);
    EXPECT_EQ(first->Handle(), handle);
    EXPECT_EQ(bus.opens(), opens);
}

TEST_F(LinksTest, EachModemThatOpensIsSwitchedInListOrder) {
    makeFormWithoutPhone();
    std::vector<std::string> lines;
    // Plugged as Gone so that the listeners are in place before either modem arrives. Both write
    // to one list, because separate logs could not show which phone was told first.
    sim::VirtualPhone& first = bus.plugPhone(PhoneMode::Gone);
    sim::VirtualPhone& second = bus.plugPhone(PhoneMode::Gone);
    for (sim::VirtualPhone* phone : {&first, &second}) {
        phone->setListener([&lines, phone, &first](const sim::PhoneEvent& event) {
            if (event.kind == sim::PhoneEvent::Kind::At) {
                lines.push_back((phone == &first ? "first " : "second ") + event.text);
            }
        });
    }
    first.plug(PhoneMode::Modem);
    second.plug(PhoneMode::Modem);
    bus.dispatchNotices();

    EXPECT_EQ(lines, (std::vector<std::string>{"first AT+Mode=8", "second AT+Mode=8"}));
}

TEST_F(LinksTest, AModemThatWillNotOpenIsSkipped) {
    makeFormWithoutPhone();
    sim::VirtualPhone& stubborn = bus.plugPhone(PhoneMode::Modem);
    sim::VirtualPhone& willing = bus.plugPhone(PhoneMode::Modem);
    // Fails at each attempt, so a retry cannot hide the skip. The stubborn phone is plugged first,
    // which makes the willing one prove that the failure does not end the round.
    stubborn.inject(sim::Fault::OpenFails, sim::kForever);
    bus.dispatchNotices();

    EXPECT_TRUE(stubborn.atLines().empty());
    EXPECT_EQ(willing.atLines(), std::vector<std::string>{"AT+Mode=8"});
}

TEST_F(LinksTest, AnArrivalWithNoModemDoesNothing) {
    makeFormWithoutPhone();
    bus.plugMouse();
    bus.dispatchNotices();
    EXPECT_EQ(bus.opens(), 0);
}

TEST_F(LinksTest, AnyUsbArrivalSwitchesAnOpenModemAgain) {
    makeFormWithoutPhone();
    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    // The phone takes the command but stays a modem, so its port is still there for the second
    // arrival.
    modem.inject(sim::Fault::StaysModem, sim::kForever);
    bus.dispatchNotices();
    ASSERT_EQ(modem.atLines(), std::vector<std::string>{"AT+Mode=8"});
    const int opens = bus.opens();

    // A mouse is no phone, yet its arrival is enough to send the command again.
    bus.plugMouse();
    bus.dispatchNotices();
    EXPECT_EQ(modem.atLines(), (std::vector<std::string>{"AT+Mode=8", "AT+Mode=8"}));
    EXPECT_EQ(bus.opens(), opens);  // on the port that stayed open
}

// Follows one phone through the whole switch-over. The order of dispatches and the advance is
// essential: the phone is Gone between leaving as a modem and returning in P2K mode.
TEST_F(LinksTest, AModemIsSwitchedOpenedAndTakesKeys) {
    makeFormWithoutPhone();
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::Modem);
    bus.dispatchNotices();  // the modem arrives and is told to switch
    EXPECT_EQ(phone.mode(), PhoneMode::Gone);
    bus.dispatchNotices();  // it leaves as a modem
    bus.advance();          // and comes back in P2K mode
    bus.dispatchNotices();
    ASSERT_EQ(phone.mode(), PhoneMode::P2K);
    EXPECT_EQ(tick(), found);

    // Button 5 is the centre key with key index 25, which reaches the phone as code 0x3D. That the
    // key arrives shows the returned phone was really opened, not merely listed.
    form->speedButton(5)->click();
    EXPECT_EQ(phone.keys(), std::vector<std::uint8_t>{0x3D});
}

}  // namespace
}  // namespace dialdeck::app
