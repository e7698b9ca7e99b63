/*
 * Tests the Linux host's serial port calls on pseudo-terminals, with the test holding the far end
 * and playing the phone. The switch command test uses the port that the fixture's bed provides,
 * and the tests for time-outs, exclusive opening and hang-up create their own Pty. Between them
 * they cover raw transfer, one opener at a time, time-outs kept per handle, writes that end when
 * nobody reads, and paths or handles that must be refused.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "host/linux/UniqueFd.h"

namespace dialdeck::hostlinux::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Everything that arrives at `fd` within `waitMs`.
std::string drain(int fd, int waitMs) {
    std::string got;
    pollfd readable{fd, POLLIN, 0};
    // poll() gives 0 when the time runs out and -1 on an error, and a hang-up without data lacks
    // POLLIN; each of these ends the loop.
    while (::poll(&readable, 1, waitMs) == 1 && (readable.revents & POLLIN) != 0) {
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
        // Once something has arrived, 20 ms of silence ends the wait. An empty result therefore
        // costs the full first wait, while steady traffic can stretch the call beyond it.
        waitMs = 20;
    }
    return got;
}

// A pseudo-terminal: the port the host opens by its name, and the far end.
struct Pty {
    Pty() {
        int master = -1, slave = -1;
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        // From here `far` owns the master and closes it along with the Pty. The slave descriptor
        // isn't kept, since the host opens its own by name.
        far = UniqueFd(master);
        ::close(slave);
        path = name;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    UniqueFd far;
    std::string path;
};

using CommPortTest = HostFixture;

TEST_F(CommPortTest, TheModemPortTakesTheSwitchCommandRawAndEchoesNothingBack) {
    const auto present = host->presentDevices(usb::DeviceKind::ModemPort);
    ASSERT_EQ(present[1].path, "/dev/ttyACM0");
    const auto handle = host->open(present[1].path);
    ASSERT_NE(handle, usb::kInvalidHandleValue);
    const auto baud = host->commBaudRate(handle);
    ASSERT_TRUE(baud);
    EXPECT_GT(*baud, 0u);

    const int phone = bed.ttyPeer("/dev/ttyACM0");
    ASSERT_GE(phone, 0);
    const auto written = host->writeFile(handle, bytesOf("AT+Mode=8\r\n"));
    EXPECT_TRUE(written.ok);
    // Nine characters plus CR and LF make 11 bytes. A cooked port would send the LF as CR LF, so
    // the phone would read one byte more than was written.
    EXPECT_EQ(written.written, 11u);
    EXPECT_EQ(drain(phone, 500), "AT+Mode=8\r\n");

    // The phone echoes the line and answers; a cooked port would echo both back to it.
    const std::string answer = "AT+Mode=8\r\r\nOK\r\n";
    ASSERT_EQ(::write(phone, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    EXPECT_EQ(drain(phone, 50), "");
    EXPECT_TRUE(host->close(handle));
}

TEST_F(CommPortTest, APortOpensOnceAtATimeAndKeepsItsOwnTimeOuts) {
    Pty first, second;
    const auto a = host->open(first.path);
    ASSERT_NE(a, usb::kInvalidHandleValue);
    // The refusal applies to the port and not to the host as a whole: a second port opens while
    // the first is still held.
    EXPECT_EQ(host->open(first.path), usb::kInvalidHandleValue);
    const auto b = host->open(second.path);
    ASSERT_NE(b, usb::kInvalidHandleValue);

    EXPECT_EQ(host->getCommTimeouts(a), usb::CommTimeouts{});
    const usb::CommTimeouts set{1, 2, 3, 4, 5};
    EXPECT_TRUE(host->setCommTimeouts(a, set));
    EXPECT_EQ(host->getCommTimeouts(a), set);
    // Port b still has the defaults after a was changed, so the values belong to the handle and
    // aren't shared.
    EXPECT_EQ(host->getCommTimeouts(b), usb::CommTimeouts{});
    // 38400 is the speed Linux gives a new pseudo-terminal.
    EXPECT_EQ(host->commBaudRate(a), 38400u);

    EXPECT_TRUE(host->close(a));
    const auto again = host->open(first.path);
    EXPECT_NE(again, usb::kInvalidHandleValue);
    // Closing discards the time-outs, so a reopened port starts from the defaults and not from the
    // values set through the old handle.
    EXPECT_EQ(host->getCommTimeouts(again), usb::CommTimeouts{});
}

// As a comm time-out ends WriteFile: early, successfully, with the count the port took; and
// when the port takes nothing more, the next write fails with 0.
TEST_F(CommPortTest, AWriteNobodyReadsEndsWithinItsTimeOutWithWhatWentOut) {
    Pty pty;
    const auto handle = host->open(pty.path);
    ASSERT_NE(handle, usb::kInvalidHandleValue);
    // The last value, 100 ms, is the limit that both writes below run into.
    ASSERT_TRUE(host->setCommTimeouts(handle, {0, 0, 0, 0, 100}));
    // 1 << 20 is 1,048,576 bytes, far more than a pseudo-terminal buffers, so the write must stall
    // while nobody reads the far end.
    const Bytes flood(1 << 20, 'A');
    auto start = steady_clock::now();
    const auto result = host->writeFile(handle, flood);
    auto took = steady_clock::now() - start;
    EXPECT_TRUE(result.ok);
    EXPECT_GT(result.written, 0u);
    EXPECT_LT(result.written, flood.size());
    // The lower bound leaves 5 ms for timer rounding, and the upper one is wide so that a busy
    // machine doesn't fail the test.
    EXPECT_GE(took, milliseconds(95));
    EXPECT_LT(took, milliseconds(1000));

    start = steady_clock::now();
    // The flood still fills the port because the far end was never drained, so even these 4 bytes
    // find no room.
    const auto stuck = host->writeFile(handle, bytesOf("AT\r\n"));
    took = steady_clock::now() - start;
    EXPECT_FALSE(stuck.ok);
    EXPECT_EQ(stuck.written, 0u);
    EXPECT_GE(took, milliseconds(95));
    EXPECT_LT(took, milliseconds(1000));
}

TEST_F(CommPortTest, ADeadPortAnswersNothing) {
    Pty pty;
    const auto handle = host->open(pty.path);
    ASSERT_NE(handle, usb::kInvalidHandleValue);
    pty.far.reset();  // hangs the port up, as an unplugged modem does
    EXPECT_FALSE(host->commBaudRate(handle));
    EXPECT_FALSE(host->getCommTimeouts(handle));
    EXPECT_FALSE(host->setCommTimeouts(handle, {}));
    EXPECT_FALSE(host->writeFile(handle, bytesOf("AT\r\n")).ok);
    // The calls above fail, yet the handle stays known to the host until it is closed, so the
    // caller still has to close it.
    EXPECT_TRUE(host->close(handle));
}

TEST_F(CommPortTest, WhatIsNoTerminalDoesNotOpen) {
    EXPECT_EQ(host->open("/dev/bus/usb/002/003"), usb::kInvalidHandleValue);
    EXPECT_EQ(host->open("/nonexistent/ttyACM9"), usb::kInvalidHandleValue);
    // 12345 was never handed out by open(), so the baud rate is empty and there is nothing to
    // close.
    EXPECT_FALSE(host->commBaudRate(12345));
    EXPECT_FALSE(host->close(12345));
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
