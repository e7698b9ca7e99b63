// The commands on the virtual bus, with a clock the test drives.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FreshSession.h"
#include "ctl/Commands.h"
#include "ctl/Program.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::ctl {
namespace {

using sim::Fault;
using sim::PhoneMode;

// A plain function of two strings lets EXPECT_PRED2 print both of them when the check fails.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CommandsTest : public ::testing::Test {
  protected:
    Console console() { return {out, err}; }

    // Waits the way the virtual bus's owner does: up to its next event, on the test's clock.
    WaitFunction busWait() {
        // Example: asked for 5000 ms with the next bus event 300 ms away, this moves the clock by
        // 300 and returns, so the caller can look at the bus at the moment something happens.
        return [this](std::uint32_t ms) {
            // Keeps the time asked for, before it is shortened, so waits shows the caller's
            // requests and not the time that passed.
            waits.push_back(ms);
            // With notices waiting, no time may pass: the caller has to handle them first, or the
            // measured times would come out too long.
            if (bus.pendingNotices() > 0) return;
            // When nothing is due, ms stays as it is and the whole span passes in one step.
            if (const auto due = bus.msUntilDue()) ms = std::min(ms, *due);
            clock.advance(ms);
        };
    }

    int switchOver(std::uint32_t timeoutMs = kDefaultSwitchTimeoutMs) {
        return switchToP2K(FreshSession(bus), busWait(), timeoutMs, console());
    }

    std::vector<std::string> lines(const std::ostringstream& stream) const {
        std::vector<std::string> result;
        std::istringstream in(stream.str());
        // A final newline adds no empty entry, so the size of the result is the number of lines
        // printed.
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    std::string p2kLine(const sim::VirtualPhone& phone) const {
        // The four columns of a list line, separated by tabs: mode, id, path and description.
        return "p2k\t" + phone.p2kId() + '\t' + phone.p2kPath() +
               "\tMotorola Test Command Interface";
    }

    // Starts at 1000, not 0, so the tests write expected times as 1000u plus what passed. It
    // stands above bus because the bus is built on it, and so it is also destroyed after the bus.
    sim::ManualClock clock{1000};
    sim::VirtualBus bus{clock};
    std::ostringstream out;
    std::ostringstream err;
    std::vector<std::uint32_t> waits;
};

TEST_F(CommandsTest, ListWithNoPhoneSaysSoAndFails) {
    // A device that is no phone must not count as one: the list is still empty and the run fails.
    bus.plugMouse();
    EXPECT_EQ(listPhones(FreshSession(bus), console()), kExitFailure);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "dialdeckctl: no phone found\n");
}

TEST_F(CommandsTest, ListShowsEachPhoneInP2KModeAndEachModem) {
    const sim::VirtualPhone& p2k = bus.plugPhone(PhoneMode::P2K);
    const sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    bus.plugMouse();

    EXPECT_EQ(listPhones(FreshSession(bus), console()), kExitOk);
    EXPECT_EQ(lines(out),
              (std::vector<std::string>{
                  p2kLine(p2k),
                  "modem\t" + modem.usbId() + '\t' + modem.modemPath() + "\tMotorola USB Modem",
              }));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(bus.opens(), 0);  // listing opens nothing
}

TEST_F(CommandsTest, ListOfAModemAloneTellsHowToSwitchIt) {
    bus.plugPhone(PhoneMode::Modem);
    // A modem alone is still a successful listing. The hint goes to standard error, so standard
    // output holds nothing but the list.
    EXPECT_EQ(listPhones(FreshSession(bus), console()), kExitOk);
    EXPECT_PRED2(Contains, err.str(), "no phone in P2K mode; 'dialdeckctl switch'");
}

TEST_F(CommandsTest, SwitchSendsTheModeLineAndWaitsForThePhoneInP2KMode) {
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::Modem);
    phone.setSwitchDelayMs(2500);

    EXPECT_EQ(switchOver(), kExitOk);
    // Exactly one line is sent: the comparison would also fail on a repeated one.
    EXPECT_EQ(phone.atLines(), std::vector<std::string>{"AT+Mode=8"});
    EXPECT_EQ(phone.mode(), PhoneMode::P2K);
    EXPECT_EQ(clock.tickCount(), 1000u + 2500u);  // waited until the phone came, no longer
    EXPECT_EQ(lines(out), std::vector<std::string>{p2kLine(phone)});
    EXPECT_PRED2(Contains, err.str(), "sending AT+Mode=8 to the modem at " + phone.modemPath());
    EXPECT_PRED2(Contains, err.str(), "the phone is in P2K mode");
    EXPECT_TRUE(bus.everyHandleClosedOnce());
}

TEST_F(CommandsTest, SwitchRunsOutOfTimeWhenThePhoneStaysAModem) {
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::Modem);
    // The modem takes the line but never changes, so no event cuts the wait short and only the
    // timeout can end it.
    phone.inject(Fault::StaysModem, sim::kForever);

    EXPECT_EQ(switchOver(4000), kExitFailure);
    EXPECT_EQ(clock.tickCount(), 1000u + 4000u);
    EXPECT_EQ(waits, std::vector<std::uint32_t>{4000});  // one wait for the whole time left
    EXPECT_EQ(out.str(), "");
    EXPECT_PRED2(Contains, err.str(), "time ran out: no phone came back in P2K mode within 4 s");
}

TEST_F(CommandsTest, SwitchWaitsForTheWholeTimeWhenThePhoneIsLate) {
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::Modem);
    // The phone needs 100 ms more than the 1500 allowed. The run has to stop at the limit and not
    // stretch to the phone's arrival.
    phone.setSwitchDelayMs(1600);
    EXPECT_EQ(switchOver(1500), kExitFailure);
    EXPECT_EQ(clock.tickCount(), 1000u + 1500u);
    EXPECT_PRED2(Contains, err.str(), "within 1.5 s");
}

TEST_F(CommandsTest, SwitchWithAPhoneInP2KModeAndNoModemSucceedsAtOnce) {
    const sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
    EXPECT_EQ(switchOver(), kExitOk);
    // With no modem to switch there is nothing to wait for, so the wait function is never called
    // and the phone already there is printed.
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(lines(out), std::vector<std::string>{p2kLine(phone)});
    EXPECT_PRED2(Contains, err.str(), "no modem found; a phone is in P2K mode already");
}

TEST_F(CommandsTest, SwitchWithNoPhoneAtAllFails) {
    bus.plugMouse();
    EXPECT_EQ(switchOver(), kExitFailure);
    EXPECT_TRUE(waits.empty());
    EXPECT_PRED2(Contains, err.str(),
                 "no phone found: no modem to switch and no phone in P2K mode");
}

// A phone that is in P2K mode already does not stand in for the modem that was switched.
TEST_F(CommandsTest, SwitchWaitsForTheSwitchedPhoneNotOneThatWasThere) {
    bus.plugPhone(PhoneMode::P2K);
    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    modem.inject(Fault::StaysModem, sim::kForever);
    // The P2K phone was there before the switch, so it must not end the wait; the full 3000 ms
    // pass and the run fails.
    EXPECT_EQ(switchOver(3000), kExitFailure);
    EXPECT_EQ(clock.tickCount(), 1000u + 3000u);
}

TEST_F(CommandsTest, SwitchOfTwoModemsWaitsForBoth) {
    sim::VirtualPhone& first = bus.plugPhone(PhoneMode::Modem);
    sim::VirtualPhone& second = bus.plugPhone(PhoneMode::Modem);
    first.setSwitchDelayMs(300);
    second.setSwitchDelayMs(900);
    EXPECT_EQ(switchOver(), kExitOk);
    // The two delays run side by side: the end is the longer one, 900 ms, and not the sum of 1200.
    EXPECT_EQ(clock.tickCount(), 1000u + 900u);
    EXPECT_EQ(lines(out).size(), 2u);

    // One of two that stays a modem: the other is listed, and the run fails.
    out.str("");
    err.str("");
    // The helper busWait watches only the fixture's own bus, so this second bus gets a simple wait
    // that moves the shared clock by the full time asked. The phone that switches somewhere within
    // that step must still be found.
    sim::VirtualBus bus2{clock};
    bus2.plugPhone(PhoneMode::Modem);
    bus2.plugPhone(PhoneMode::Modem).inject(Fault::StaysModem, sim::kForever);
    EXPECT_EQ(
        switchToP2K(
            FreshSession(bus2), [this](std::uint32_t ms) { clock.advance(ms); }, 2000, console()),
        kExitFailure);
    EXPECT_EQ(lines(out).size(), 1u);
    EXPECT_PRED2(Contains, err.str(), "time ran out: 1 of 2 phones came back");
}

TEST_F(CommandsTest, SwitchSkipsAModemThatDoesNotOpenOrTakeTheLine) {
    struct Case {
        const char* name;
        Fault fault;
        const char* message;
    };
    const Case cases[] = {
        {"open fails", Fault::OpenFails, "could not open the modem at "},
        {"write stalls", Fault::WriteNeverCompletes, "did not take AT+Mode=8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::ManualClock clock2;
        sim::VirtualBus bus2{clock2};
        // The faulty modem is plugged first, so the good one is reached only if the run goes on
        // after the failure.
        bus2.plugPhone(PhoneMode::Modem).inject(c.fault);
        sim::VirtualPhone& good = bus2.plugPhone(PhoneMode::Modem);
        std::ostringstream out2, err2;
        const auto wait = [&clock2](std::uint32_t ms) { clock2.advance(ms); };

        // The other modem is still served and its phone is what the run waits for.
        EXPECT_EQ(switchToP2K(FreshSession(bus2), wait, 5000, {out2, err2}), kExitOk);
        EXPECT_EQ(good.mode(), PhoneMode::P2K);
        EXPECT_PRED2(Contains, err2.str(), c.message);

        // Alone, it leaves nothing to wait for.
        sim::VirtualBus bus3{clock2};
        // The same fault with no other modem: the run fails with a message of its own, not with
        // the one for time running out.
        bus3.plugPhone(PhoneMode::Modem).inject(c.fault);
        std::ostringstream out3, err3;
        EXPECT_EQ(switchToP2K(FreshSession(bus3), wait, 5000, {out3, err3}), kExitFailure);
        EXPECT_PRED2(Contains, err3.str(), "no modem could be switched");
    }
}

TEST_F(CommandsTest, PressSendsEachNamedKeyInOrder) {
    const sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
    // Letter case is mixed and both spellings of star and hash are used; each name stands at the
    // position of its expected code below.
    const std::vector<std::string> names{"1",         "0",          "STAR",  "*",     "#",   "hash",
                                         "Soft-Left", "soft-right", "menu",  "green", "red", "up",
                                         "down",      "left",       "right", "center"};
    EXPECT_EQ(pressKeys(FreshSession(bus), names, console()), kExitOk);
    // These are the codes the phone receives, not the key indices of the name table: menu has
    // index 15 but is sent as 0x14, and soft-left has index 12 but is sent as 0x0E.
    EXPECT_EQ(phone.keys(),
              (std::vector<std::uint8_t>{0x01, 0x00, 0x0A, 0x0A, 0x0B, 0x0B, 0x0E, 0x0F, 0x14, 0x12,
                                         0x11, 0x2C, 0x2D, 0x2E, 0x2F, 0x3D}));
    EXPECT_EQ(lines(out).front(), "pressed 1");
    EXPECT_EQ(lines(out).size(), names.size());
    EXPECT_EQ(err.str(), "");
}

TEST_F(CommandsTest, PressRefusesAnUnknownNameBeforeTouchingThePhone) {
    const sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
    // The unknown name stands between two good ones. All names are looked up before the phone is
    // opened, so not even the leading 1 is sent.
    EXPECT_EQ(pressKeys(FreshSession(bus), {"1", "f1", "2"}, console()), kExitUsage);
    EXPECT_EQ(bus.opens(), 0);
    EXPECT_TRUE(phone.requests().empty());
    EXPECT_PRED2(Contains, err.str(), "unknown key 'f1'; the keys are 0-9 star hash");

    // A name is echoed escaped: it never reaches the terminal as control bytes.
    err.str("");
    EXPECT_EQ(pressKeys(FreshSession(bus), {"\x1b]0;owned\x07\xff\n"}, console()), kExitUsage);
    EXPECT_PRED2(Contains, err.str(), "unknown key '\\x1b]0;owned\\x07\\xff\\x0a'; the keys");
}

TEST(EscapedTest, TextStaysAndControlsAndBrokenBytesAreSpelledOut) {
    // A control byte or a byte outside valid UTF-8 becomes a backslash, x and two hex digits; a
    // valid character that would mislead on a terminal becomes u and four digits. A backslash is
    // itself escaped only where the text after it would read as such an escape: before x1b it
    // becomes x5c, but before xfiles it stays, since "fi" is not two hex digits. Some literals are
    // split in two because a hex escape would otherwise swallow the digits or letters that follow.
    const std::pair<std::string, std::string> cases[] = {
        {"soft-left", "soft-left"},
        {"", ""},
        {"a b#*", "a b#*"},
        {"\x1b[2J", "\\x1b[2J"},
        {"tab\tcr\rlf\n", "tab\\x09cr\\x0dlf\\x0a"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        // UTF-8 is itself; a byte that is none, and a cut character, are bytes.
        {"\xc3\xa4 \xd0\xb1 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\xc3\xa4 \xd0\xb1 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\x7f\x80\xc3\xa9\xc3", "\\x7f\\x80\xc3\xa9\\xc3"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        // What a terminal shows otherwise than it is: C1 controls (CSI), direction marks, BOM.
        {"\xc2\x9b"
         "2J",
         "\\u009b2J"},
        {"abc\xe2\x80\xae"
         "exe.txt",
         "abc\\u202eexe.txt"},
        {"\xef\xbb\xbfx", "\\ufeffx"},
        // A backslash stays, unless it would read as the start of an escape.
        {"C:\\Users\\Kim\\layout.txt", "C:\\Users\\Kim\\layout.txt"},
        {"\\\\?\\root#dialdeck", "\\\\?\\root#dialdeck"},
        {"C:\\new\\x1b\\\x1b\\xfiles\\u202e\\", "C:\\new\\x5cx1b\\\\x1b\\xfiles\\x5cu202e\\"},
        {"back\\slash 'quote'", "back\\slash 'quote'"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(escaped(text), expected) << ::testing::PrintToString(text);
    }
    // Escapes have a fixed length, so the 1 after the tab's x09 is plain text again.
    EXPECT_EQ(singleQuoted("\t1"), "'\\x091'");
    // Inside quotes, a quote in the text gets a backslash so it cannot be taken for the closing
    // one.
    EXPECT_EQ(singleQuoted("it's"), "'it\\'s'");
    // A backslash at the end is spelled out, or it would seem to escape the closing quote.
    EXPECT_EQ(singleQuoted("end\\"), "'end\\x5c'");
}

// Device strings are the device's: they reach the terminal neither as sequences nor as columns.
TEST_F(CommandsTest, ListEscapesWhatTheDevicesSay) {
    bus.plugPhone(PhoneMode::P2K);
    // Holds ESC, BEL and a tab, which must be spelled out, and one valid UTF-8 letter, which must
    // stay.
    const std::string odd = "Motorola USB Modem \x1b]0;owned\x07\tx \xc3\xa4";
    bus.plugDevice({usb::DeviceKind::ModemPort, odd, "/dev/odd\x1b[2J"});
    EXPECT_EQ(listPhones(FreshSession(bus), console()), kExitOk);
    const auto listed = lines(out);
    // Checked before listed[1] is read; the P2K phone's line comes first and the odd modem's
    // second.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[1].ends_with(
        "\t/dev/odd\\x1b[2J\tMotorola USB Modem \\x1b]0;owned\\x07\\x09x \xc3\xa4"))
        << listed[1];
    // Four columns need three tabs. A fourth would mean that the tab in the description had got
    // through and split the line.
    EXPECT_EQ(std::count(listed[1].begin(), listed[1].end(), '\t'), 3);
}

TEST_F(CommandsTest, PressStopsAtTheFirstKeyThePhoneDoesNotTake) {
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
    phone.inject(Fault::TwoDataBytes);  // spent by the first key
    EXPECT_EQ(pressKeys(FreshSession(bus), {"menu", "2"}, console()), kExitFailure);
    EXPECT_EQ(err.str(), "dialdeckctl: the phone did not take key 'menu'\n");
    EXPECT_EQ(out.str(), "");
    // Byte 16 of the request carries the key code, and 0x14 is menu, as in the key order test
    // above.
    EXPECT_EQ(phone.requests().front()[16], 0x14);
    // Only requests beginning with 0x41 are counted, so other requests the run may have made do
    // not disturb the result.
    EXPECT_EQ(std::count_if(phone.requests().begin(), phone.requests().end(),
                            [](const auto& r) { return r[0] == 0x41; }),
              1);  // "2" was never sent
}

TEST_F(CommandsTest, PressWithoutAPhoneOrWithOneThatDoesNotOpen) {
    bus.plugPhone(PhoneMode::Modem);
    // A modem cannot take keys, so with only that on the bus the command finds no phone to use.
    EXPECT_EQ(pressKeys(FreshSession(bus), {"1"}, console()), kExitFailure);
    EXPECT_EQ(err.str(), "dialdeckctl: no phone in P2K mode found\n");

    err.str("");
    // Now a P2K phone is there but does not open, and this has to give a different message from
    // finding none.
    bus.plugPhone(PhoneMode::P2K).inject(Fault::OpenFails);
    EXPECT_EQ(pressKeys(FreshSession(bus), {"1"}, console()), kExitFailure);
    EXPECT_EQ(err.str(), "dialdeckctl: could not open the phone\n");
}

// runVirtual with a manual clock: the program's own virtual phone and its way of waiting.
TEST_F(CommandsTest, VirtualRunsEndToEnd) {
    // One invocation is reused for three runs, changing the command each time. The phone acts as a
    // modem for switch, takes keys for press, and is listed as a modem at the end, so a run does
    // not inherit the switched mode of the one before.
    Invocation invocation;
    invocation.command = Command::Switch;
    EXPECT_EQ(runVirtual(invocation, clock, console()), kExitOk);
    EXPECT_EQ(clock.tickCount(), 1000u + 300u);  // the phone's switch delay
    // What the virtual phone notices is reported on standard error, apart from the command's
    // results on standard output.
    EXPECT_PRED2(Contains, err.str(), "virtual phone: at AT+Mode=8\n");
    EXPECT_PRED2(Contains, err.str(), "virtual phone: mode p2k\n");

    err.str("");
    invocation.command = Command::Press;
    invocation.keys = {"1", "2", "3"};
    EXPECT_EQ(runVirtual(invocation, clock, console()), kExitOk);
    EXPECT_PRED2(Contains, err.str(),
                 "virtual phone: key 0x01\nvirtual phone: key 0x02\n"
                 "virtual phone: key 0x03\n");

    out.str("");
    invocation.command = Command::List;
    EXPECT_EQ(runVirtual(invocation, clock, console()), kExitOk);
    EXPECT_PRED2(Contains, out.str(), "modem\t");
}

}  // namespace
}  // namespace dialdeck::ctl

namespace dialdeck::ctl {
namespace {

// --phone: one phone of two, by the id that list prints; an id not present says which are.
TEST_F(CommandsTest, APhoneChosenByItsIdIsTheOneWorked) {
    sim::VirtualPhone& first = bus.plugPhone(PhoneMode::P2K);
    sim::VirtualPhone& second = bus.plugPhone(PhoneMode::P2K);
    const auto chosen = [this](const std::string& id) {
        // The session lives on the heap so that it can be handed out with its options already
        // applied.
        auto session = std::make_unique<session::PhoneSession>(bus);
        applySessionOptions(*session, {false, id}, console());
        return session;
    };
    EXPECT_EQ(pressKeys(*chosen(second.p2kId()), {"5"}, console()), kExitOk);
    // The phone plugged first gets nothing, so the id decides and not the order on the bus.
    EXPECT_TRUE(first.keys().empty());
    EXPECT_EQ(second.keys(), std::vector<std::uint8_t>{0x05});

    // An id that matches no phone must fail and name the phones present, never fall back to
    // another one; the key count of the second phone stays at 1.
    EXPECT_EQ(pressKeys(*chosen("virtual-9"), {"5"}, console()), kExitFailure);
    EXPECT_PRED2(Contains, err.str(),
                 "no phone in P2K mode with the id 'virtual-9'; the phones are: p2k '" +
                     first.p2kId() + "', p2k '" + second.p2kId() + "'");
    EXPECT_EQ(second.keys().size(), 1u);
}

TEST_F(CommandsTest, SwitchWithAChosenIdSwitchesThatModemAlone) {
    sim::VirtualPhone& first = bus.plugPhone(PhoneMode::Modem);
    sim::VirtualPhone& second = bus.plugPhone(PhoneMode::Modem);
    session::PhoneSession phones(bus);
    applySessionOptions(phones, {false, second.usbId()}, console());
    EXPECT_EQ(switchToP2K(phones, busWait(), kDefaultSwitchTimeoutMs, console()), kExitOk);
    // The other modem gets no line at all and stays a modem, and the run does not wait for it.
    EXPECT_TRUE(first.atLines().empty());
    EXPECT_EQ(second.atLines(), std::vector<std::string>{"AT+Mode=8"});
    EXPECT_EQ(first.mode(), PhoneMode::Modem);

    // A new session is needed because the first one is bound to the chosen id. By now the second
    // phone has switched, so the message lists one phone as p2k and the first still as a modem.
    session::PhoneSession again(bus);
    applySessionOptions(again, {false, "nope"}, console());
    EXPECT_EQ(switchToP2K(again, busWait(), kDefaultSwitchTimeoutMs, console()), kExitFailure);
    EXPECT_PRED2(Contains, err.str(), "no phone with the id 'nope'; the phones are: p2k '");
    EXPECT_PRED2(Contains, err.str(), "modem '" + first.usbId() + "'");
}

}  // namespace
}  // namespace dialdeck::ctl
