/*
 * Checks the exchange under a key press: a command request, status polls until a reply is ready,
 * then a fetch. The first tests pin the request bytes, the size limits, the counter and the
 * copying of the reply; the next ones measure the pause and the polling deadline on the manual
 * clock. A table of faults then runs the same command against one failure after another and
 * compares result, requests, elapsed time, cancelled requests and reply length.
 */
#include <functional>

#include "P2KFixture.h"
#include "p2k/P2KTransport.h"

namespace dialdeck::p2k::testing {
namespace {

using sim::Fault;
using sim::RequestKind;

class TransportTest : public P2KFixture {
  protected:
    // replyLen goes both ways: on entry it is the room offered, at most the 16 bytes of the local
    // buffer, and on success it becomes the length the phone stated. A test that reuses its
    // variable therefore offers the last reply's length on the next call.
    bool execute(std::uint16_t command, const Bytes& data, std::uint16_t& replyLen) {
        std::array<std::uint8_t, 16> reply{};
        return item()->ExecuteCommand(command, data, std::span(reply).first(replyLen), replyLen);
    }

    // Type 0x41 selects commands; 0xC1 selects both status and fetch requests, which differ in
    // their second byte.
    std::vector<std::string> requestsOf(std::uint8_t type) const {
        std::vector<std::string> found;
        for (const Bytes& r : phone->requests()) {
            if (r[0] == type) found.push_back(Hex(r));
        }
        return found;
    }
};

// Bytes 6 and 7 give the data length plus 8, low byte first, while the counter, command and data
// length from byte 8 on have the high byte first. Three data bytes give 0b 00 there and 00 03 in
// bytes 12 and 13; the two closing zeros are not counted.
TEST_F(TransportTest, CommandRequestsCarryHeaderDataAndTwoZeroBytes) {
    std::uint16_t len = 1;
    EXPECT_TRUE(execute(0x1234, {}, len));
    EXPECT_TRUE(execute(0x0013, {0x05}, len));
    phone->setReply(0x0022, {0x01});
    EXPECT_TRUE(execute(0x0022, {0xAA, 0xBB, 0xCC}, len));
    EXPECT_EQ(requestsOf(0x41),
              (std::vector<std::string>{
                  "41 02 00 00 08 00 08 00 00 01 12 34 00 00 00 00 00 00",
                  "41 02 00 00 08 00 09 00 00 02 00 13 00 01 00 00 05 00 00",
                  "41 02 00 00 08 00 0b 00 00 03 00 22 00 03 00 00 aa bb cc 00 00",
              }));
}

TEST_F(TransportTest, DataUpToTheRequestBufferIsSentAndMoreIsRefused) {
    std::uint16_t len = 1;
    Bytes data(kMaxCommandData, 0x5A);
    EXPECT_TRUE(execute(0x0022, data, len));
    ASSERT_EQ(phone->requests().size(), 3u);
    const Bytes& sent = phone->requests()[0];
    // 16 header bytes, 4094 data bytes and 2 zeros make 4112, which fills the request buffer
    // exactly.
    EXPECT_EQ(sent.size(), kRequestBufferSize);
    EXPECT_EQ(sent[6] | sent[7] << 8, 4094 + 8);
    EXPECT_EQ(sent[12] << 8 | sent[13], 4094);

    data.push_back(0x5A);
    // One byte over the limit is refused whole, not cut short: the phone still has just the three
    // requests of the first command.
    EXPECT_FALSE(execute(0x0022, data, len));
    EXPECT_EQ(phone->requests().size(), 3u);
    EXPECT_EQ(item()->Sequence(), 2u);  // moved all the same
}

TEST_F(TransportTest, StatusAndFetchRequestsFollowTheLastStatus) {
    // One reply waiting.
    ASSERT_TRUE(item()->PressKey(phonekeys::KeyIndex{5}));
    EXPECT_EQ(requestsOf(0xC1), (std::vector<std::string>{
                                    "c1 00 00 00 08 00 08 00 00",
                                    "c1 01 01 00 08 00 13 00 00",  // 2*1 + (12+1) + 4
                                }));

    // Two replies waiting: one that came too late for its own command, and the next.
    phone->setReply(0x0022, {0xAB});
    phone->setLateReplyMs(3000);
    phone->inject(Fault::ReplyLate);
    std::uint16_t len = 1;
    EXPECT_FALSE(execute(0x0022, {}, len));
    // The failed command used 2002 ms, so another 1000 takes the clock past the 3000 ms delay and
    // its reply is now waiting. ExecuteCommand left the item open after the failure; closing it is
    // what PressKey adds.
    clock.advance(1000);
    phone->clearRecords();
    std::array<std::uint8_t, 4> reply{};
    len = reply.size();
    // The answer holds the old reply to 0x0022 ahead of the one to 0x0013, and replies are not
    // matched to commands, so this call returns the old byte 0xAB.
    EXPECT_TRUE(item()->ExecuteCommand(0x0013, Bytes{0x01}, reply, len));
    EXPECT_EQ(requestsOf(0xC1), (std::vector<std::string>{
                                    "c1 00 00 00 08 00 08 00 00",
                                    "c1 01 02 00 08 00 22 00 00",  // 2*2 + 26 + 4
                                }));
    EXPECT_EQ(len, 1);  // the first reply of the answer counts
    EXPECT_EQ(reply[0], 0xAB);
}

TEST_F(TransportTest, OnlyTheLow16BitsOfTheCounterTravel) {
    std::uint16_t len = 1;
    // Sends 65534 commands, so that the next three are numbers 65535, 65536 and 65537 and straddle
    // the 16-bit wrap.
    for (int i = 1; i < 65535; ++i) ASSERT_TRUE(execute(0x0001, {}, len));
    phone->clearRecords();
    EXPECT_TRUE(execute(0x0001, {}, len));
    EXPECT_TRUE(execute(0x0001, {}, len));
    EXPECT_TRUE(execute(0x0001, {}, len));
    const auto commands = requestsOf(0x41);
    ASSERT_EQ(commands.size(), 3u);
    // Each byte prints as two digits and a space, so character 24 starts byte 8, and five
    // characters cover both counter bytes.
    EXPECT_EQ(commands[0].substr(24, 5), "ff ff");
    EXPECT_EQ(commands[1].substr(24, 5), "00 00");  // the 65536th command
    EXPECT_EQ(commands[2].substr(24, 5), "00 01");
    EXPECT_EQ(item()->Sequence(), 65537u);
}

TEST_F(TransportTest, TheReplyIsBoundedByTheCallersRoomAndTheReplyBuffer) {
    Bytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    phone->setReply(0x0022, data);

    Bytes large(5000, 0xEE);
    std::uint16_t len = static_cast<std::uint16_t>(large.size());
    ASSERT_TRUE(item()->ExecuteCommand(0x0022, {}, large, len));
    // The length reports what the phone stated, not what was copied, so a caller must not read
    // that many bytes from its buffer without checking its own room.
    EXPECT_EQ(len, 5000);  // as stated
    EXPECT_TRUE(std::equal(large.begin(), large.begin() + kMaxReplyData, data.begin()));
    EXPECT_EQ(large[kMaxReplyData], 0xEE);

    Bytes small(8, 0xEE);
    // Here the stated room is smaller than the buffer, and it wins: three bytes are written and
    // the other five keep 0xEE.
    len = 3;
    ASSERT_TRUE(item()->ExecuteCommand(0x0022, {}, small, len));
    EXPECT_EQ(len, 5000);
    EXPECT_EQ(small, (Bytes{data[0], data[1], data[2], 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

    Bytes tiny(2, 0xEE);
    len = 100;  // claims more room than the buffer has
    ASSERT_TRUE(item()->ExecuteCommand(0x0022, {}, tiny, len));
    EXPECT_EQ(tiny, (Bytes{data[0], data[1]}));
}

TEST_F(TransportTest, AReadyReplyIsFetchedAfterAOneMillisecondPause) {
    // With requests costing nothing, the pause before the fetch is all that is left on the clock.
    bus.setRequestCostMs(0);
    const std::uint32_t start = clock.tickCount();
    ASSERT_TRUE(item()->PressKey(phonekeys::KeyIndex{1}));
    EXPECT_EQ(clock.tickCount() - start, 1u);
    EXPECT_EQ(requestKinds(), "csf");
}

TEST_F(TransportTest, ThePollingDeadlineHoldsAcrossTheTickWrap) {
    // The tick wraps to 0 after 256 ms, in the middle of the 500 ms wait. A plain comparison with
    // start + 2000, which wraps to a small number, would give up at the first poll.
    clock.set(0xFFFFFF00u);
    phone->setLateReplyMs(500);
    phone->inject(Fault::ReplyLate);
    EXPECT_TRUE(item()->PressKey(phonekeys::KeyIndex{1}));
}

// One row per fault: what to arm, then the expected outcome of a single command. A request that
// never completes adds 5000 ms to its 1 ms and is cancelled once.
struct FaultCase {
    const char* name;
    std::function<void(sim::VirtualPhone&)> arm;
    bool result;
    std::string kinds;
    std::uint32_t elapsedMs;
    int cancelled;
    std::uint16_t replyLen;  // 1 on entry
};

std::string Polls(int n) {
    return std::string(static_cast<std::size_t>(n), 's');
}

// With 1 ms a request, a command at t=1 polls until the tick passes 2001: 2001 polls.
const std::vector<FaultCase> kFaultCases = {
    {"nothing wrong", [](auto&) {}, true, "csf", 4, 0, 1},
    {"command wait fails", [](auto& p) { p.injectOn(RequestKind::Command, Fault::WaitFails); },
     false, "c", 1, 0, 1},
    {"command never completes: counts as written, 5 s spent",
     [](auto& p) { p.injectOn(RequestKind::Command, Fault::NeverCompletes); }, false,
     "c" + Polls(2001), 5001 + 2001, 1, 1},
    {"first poll never completes: one poll, past the deadline",
     [](auto& p) { p.injectOn(RequestKind::Status, Fault::NeverCompletes); }, false, "cs", 5002, 1,
     1},
    {"first poll's wait fails: polling goes on",
     [](auto& p) { p.injectOn(RequestKind::Status, Fault::WaitFails); }, true, "cssf", 5, 0, 1},
    {"reply count 3 is not ready", [](auto& p) { p.inject(Fault::ReplyCountThree, sim::kForever); },
     false, "c" + Polls(2001), 2002, 0, 1},
    {"reply 500 ms late",
     [](auto& p) {
         // The command ends at 1 ms and the reply is ready at 501, which the 500th poll sees; the
         // pause and the fetch make 503.
         p.setLateReplyMs(500);
         p.inject(Fault::ReplyLate);
     },
     true, "c" + Polls(500) + "f", 503, 0, 1},
    {"reply 2500 ms late",
     [](auto& p) {
         p.setLateReplyMs(2500);
         p.inject(Fault::ReplyLate);
     },
     false, "c" + Polls(2001), 2002, 0, 1},
    {"reply never ready", [](auto& p) { p.inject(Fault::ReplyNever); }, false, "c" + Polls(2001),
     2002, 0, 1},
    {"fetch wait fails", [](auto& p) { p.injectOn(RequestKind::Fetch, Fault::WaitFails); }, false,
     "csf", 4, 0, 1},
    {"fetch never completes",
     [](auto& p) { p.injectOn(RequestKind::Fetch, Fault::NeverCompletes); }, false, "csf", 5004, 1,
     1},
    {"fetch never completes but its call answered success: the stale buffer is read",
     [](auto& p) { p.injectOn(RequestKind::Fetch, Fault::NeverCompletesAccepted); }, true, "csf",
     5004, 1, 0},
    {"phone vanishes at the first poll", [](auto& p) { p.vanishAtRequest(2); }, false, "cs", 2002,
     0, 1},
};

TEST_F(TransportTest, EachFailureOfTheExchange) {
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        phone->plug(sim::PhoneMode::P2K);  // a fresh phone for each case
        mode->DeviseList().Refresh();
        ASSERT_TRUE(item()->Open());
        // The row with reply count 3 arms its fault for good, so it has to be removed before the
        // next row runs.
        phone->clearFaults();
        phone->clearRecords();
        const int cancelledBefore = bus.cancelledRequests();
        c.arm(*phone);

        const std::uint32_t sequence = item()->Sequence();
        const std::uint32_t start = clock.tickCount();
        std::uint16_t len = 1;
        EXPECT_EQ(execute(0x0013, {0x05}, len), c.result);
        EXPECT_EQ(clock.tickCount() - start, c.elapsedMs);
        EXPECT_EQ(bus.cancelledRequests() - cancelledBefore, c.cancelled);
        // A request that timed out must have been cancelled, not left pending on the bus.
        EXPECT_EQ(bus.pendingRequests(), 0);
        EXPECT_EQ(len, c.replyLen);
        // The counter moves once per command, also on failure and however many polls follow;
        // status and fetch requests do not use it.
        EXPECT_EQ(item()->Sequence(), sequence + 1);
        const std::string kinds = requestKinds();
        // Length, first three letters and last letter are compared; the middle of a long run of
        // polls is not looked at.
        EXPECT_EQ(kinds.size(), c.kinds.size());
        EXPECT_EQ(kinds.substr(0, 3), c.kinds.substr(0, 3));
        EXPECT_EQ(kinds.back(), c.kinds.back());
    }
}

}  // namespace
}  // namespace dialdeck::p2k::testing
