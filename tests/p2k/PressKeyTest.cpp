/*
 * Presses keys through the fixture's item and checks the outcome by return value, by the requests
 * the virtual phone recorded, by the debug reports and by the time on the manual clock. The early
 * cases pin the request bytes and the code sent for each key index. The later ones tell apart a
 * press refused before anything is sent, a short reply that fails the press but leaves the phone
 * open, and a broken exchange that closes it.
 */
#include <functional>

#include "P2KFixture.h"

namespace dialdeck::p2k::testing {
namespace {

using sim::Fault;
using sim::RequestKind;

class PressKeyTest : public P2KFixture {};

TEST_F(PressKeyTest, KeyIndexFiveAsTheFirstCommandIsExact) {
    EXPECT_TRUE(item()->PressKey(phonekeys::KeyIndex{5}));
    ASSERT_FALSE(phone->requests().empty());
    // Bytes 8 and 9 hold the command counter, 00 01 here, so the full match holds only for the
    // first command on a fresh item; the key code 05 is byte 16.
    EXPECT_EQ(Hex(phone->requests()[0]),
              "41 02 00 00 08 00 09 00 00 01 00 13 00 01 00 00 05 00 00");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].item, item());
    EXPECT_EQ(reports[0].text, "Key Down");
    EXPECT_EQ(reports[0].type, TDebugType::dtInformation);
    EXPECT_FALSE(reports[0].subError);
}

TEST_F(PressKeyTest, EveryKeyIndexSendsItsCode) {
    const Bytes codes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                         0x09, 0x0A, 0x0B, 0x0E, 0x10, 0x0F, 0x14, 0x12, 0x11,
                         0x17, 0x18, 0x15, 0x2C, 0x2D, 0x2E, 0x2F, 0x3D};
    for (std::uint8_t key = 0; key < codes.size(); ++key) {
        EXPECT_TRUE(item()->PressKey(phonekeys::KeyIndex{key}));
    }
    EXPECT_EQ(phone->keys(), codes);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A good press makes three requests (command, status, fetch), so the command of press i is
        // request 3 * i: key index 15 is found at request 45 and carries 0x14 in byte 16, after
        // the 16 header bytes.
        const Bytes& command = phone->requests()[3 * i];
        ASSERT_EQ(command.size(), 19u);
        EXPECT_EQ(command[16], codes[i]) << "key index " << i;
    }
    EXPECT_EQ(texts(), std::vector<std::string>(codes.size(), "Key Down"));
}

TEST_F(PressKeyTest, AClosedItemSendsAndReportsNothing) {
    ASSERT_TRUE(item()->Close());
    // Closing makes a report of its own, which must go before the check that the press stays
    // silent.
    reports.clear();
    EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{5}));
    EXPECT_TRUE(phone->requests().empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(item()->Sequence(), 0u);
}

TEST_F(PressKeyTest, AnIndexWithoutAKeyCodeSendsNothingAndFails) {
    // 26 is the first index past the 26 known ones and 255 the largest a byte holds. Unlike a
    // press on a closed item, this one is reported as an error, yet the command counter does not
    // move either.
    for (std::uint8_t key : {std::uint8_t{26}, std::uint8_t{255}}) {
        EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{key}));
        EXPECT_EQ(phonekeys::p2kCodeOf(phonekeys::KeyIndex{key}), std::nullopt);
    }
    EXPECT_TRUE(phone->requests().empty());
    EXPECT_EQ(item()->Sequence(), 0u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Key Down Failed", "Key Down Failed"}));
    EXPECT_EQ(reports[0].type, TDebugType::dtError);
}

TEST_F(PressKeyTest, AReplyOfTwoBytesIsAFailedPressOnAPhoneThatStaysOpen) {
    phone->inject(Fault::TwoDataBytes);
    EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{5}));
    EXPECT_EQ(requestKinds(), "csf");  // the exchange itself went through
    EXPECT_TRUE(item()->IsOpen());
    EXPECT_TRUE(item()->PressKey(phonekeys::KeyIndex{5}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Key Down Failed", "Key Down"}));
    EXPECT_EQ(reports[0].type, TDebugType::dtError);
    EXPECT_FALSE(reports[0].subError);
}

// A phone that does not answer within the limits, or whose device is gone, is closed by the
// press that found out: the presses after it (a held key's repeats) cost nothing, and the next
// open works again.
TEST_F(PressKeyTest, AnExchangeThatFailsClosesThePhone) {
    struct Case {
        const char* what;
        std::function<void(sim::VirtualPhone&)> arm;
        // The sums follow the exchange. A silent phone costs 1 + 5000 for the command and 1 + 5000
        // for the first poll, which already ends past the polling deadline. In the fetch cases the
        // third 1 is the pause between the ready status and the fetch.
        std::uint32_t waitedMs;  // on the clock; every request costs the bus 1 ms
    };
    const Case cases[] = {
        {"stops answering", [](auto& p) { p.inject(Fault::NeverCompletes, sim::kForever); },
         1 + 5000 + 1 + 5000},
        {"no reply turns ready", [](auto& p) { p.inject(Fault::ReplyNever, sim::kForever); },
         1 + 2001},
        {"the fetch never completes",
         [](auto& p) { p.injectOn(RequestKind::Fetch, Fault::NeverCompletes, sim::kForever); },
         1 + 1 + 1 + 1 + 5000},
        {"the command's wait fails",
         [](auto& p) { p.injectOn(RequestKind::Command, Fault::WaitFails, sim::kForever); }, 1},
        {"pulled at the fetch", [](auto& p) { p.vanishAtRequest(3); }, 1 + 1 + 1 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (phone->mode() != sim::PhoneMode::P2K) {
            phone->plug(sim::PhoneMode::P2K);
            bus.dispatchNotices();
        }
        ASSERT_TRUE(item()->Open());
        c.arm(*phone);
        phone->clearRecords();
        reports.clear();
        // The bus counts closes over the whole loop, so each case compares with its own starting
        // value.
        const int closes = bus.closes();

        const std::uint32_t start = clock.tickCount();
        EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{5}));
        EXPECT_EQ(clock.tickCount() - start, c.waitedMs);
        EXPECT_FALSE(item()->IsOpen());
        EXPECT_EQ(bus.closes(), closes + 1);
        // The order matters: the failed press is reported before the close it causes.
        EXPECT_EQ(texts(), (std::vector<std::string>{"Key Down Failed", "Close Phone"}));

        const std::size_t requests = phone->requests().size();
        for (int repeat = 0; repeat < 20; ++repeat) {
            EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{5}));
        }
        EXPECT_EQ(clock.tickCount() - start, c.waitedMs);
        EXPECT_EQ(phone->requests().size(), requests);
        EXPECT_EQ(reports.size(), 2u);
        // Faults armed with kForever would otherwise spoil the next case.
        phone->clearFaults();
    }
    // Plugged in again and opened (as its arrival does), the phone takes keys.
    phone->plug(sim::PhoneMode::P2K);
    // The arrival waits in the bus until it is dispatched; the list has to hear of it before the
    // item can be opened.
    bus.dispatchNotices();
    ASSERT_TRUE(item()->Open());
    EXPECT_TRUE(item()->PressKey(phonekeys::KeyIndex{5}));
}

}  // namespace
}  // namespace dialdeck::p2k::testing
