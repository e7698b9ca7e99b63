// The modem path against pseudo-terminals that run_with_ptys.py maps as COM ports: one whose
// far side it copies into a file, and one nobody reads.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "at/TMotoATModemItem.h"
#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"
#include "host/windows/WindowsHost.h"

namespace dialdeck::hostwindows {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A fresh port reads a speed of 0 under wine until one is set; a real port has its own.
bool setSpeed(const std::string& port, DWORD baudRate) {
    UniqueHandle handle(::CreateFileA(port.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    DCB state{};
    state.DCBlength = sizeof state;
    if (!handle.valid() || !::GetCommState(handle.get(), &state)) return false;
    state.BaudRate = baudRate;
    state.ByteSize = 8;
    state.Parity = NOPARITY;
    state.StopBits = ONESTOPBIT;
    return ::SetCommState(handle.get(), &state) != FALSE;
}

class CommPortTest : public testing::Test {
  protected:
    void SetUp() override {
        port = environment("DIALDECK_TEST_PORT");
        stalledPort = environment("DIALDECK_TEST_STALLED_PORT");
        farLog = environment("DIALDECK_TEST_FAR_LOG");
        if (port.empty() || stalledPort.empty() || farLog.empty()) {
            GTEST_SKIP() << "run through run_with_ptys.py, which provides the ports";
        }
        ASSERT_TRUE(setSpeed(port, 115200));
        ASSERT_TRUE(setSpeed(stalledPort, 115200));
    }

    // What has reached the far side so far, waiting up to waitMs for `expected` to arrive.
    std::string farSide(std::size_t expected, int waitMs = 2000) const {
        std::string got;
        for (const auto until = steady_clock::now() + milliseconds(waitMs);;) {
            std::ifstream in(farLog, std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), {});
            if (got.size() >= expected || steady_clock::now() > until) return got;
            std::this_thread::sleep_for(milliseconds(20));
        }
    }

    WindowsHost host;
    std::string port, stalledPort, farLog;
};

TEST_F(CommPortTest, TheSwitchCommandArrivesOnTheFarSide) {
    usb::TUSBDevise modem;
    modem.DevicePath = port;
    at::TMotoATModemItem item(host, modem);
    std::vector<std::string> reports;
    item.SetOnDebugEvent([&](at::TMotoATModemItem&, const std::string& text, link::TDebugType,
                             bool) { reports.push_back(text); });

    ASSERT_TRUE(item.Open());
    EXPECT_TRUE(item.IsOpen()) << "the port answers the state query with its speed";
    item.SwitchMode(at::kModeP2K);
    EXPECT_EQ(farSide(11), "AT+Mode=8\r\n");
    const std::vector<std::string> expected = {"Open Phone", "Phone Write Data",
                                               "Phone Send Command", "Phone Switch"};
    EXPECT_EQ(reports, expected);
    EXPECT_TRUE(item.Close());
}

TEST_F(CommPortTest, ThePortKeepsItsTimeOutsAndReportsItsSpeed) {
    const usb::DeviceHandle handle = host.open(port);
    ASSERT_NE(handle, usb::kInvalidHandleValue);
    EXPECT_EQ(host.commBaudRate(handle), 115200u);
    const usb::CommTimeouts set{1, 2, 3, 4, 5};
    EXPECT_TRUE(host.setCommTimeouts(handle, set));
    EXPECT_EQ(host.getCommTimeouts(handle), set);
    EXPECT_TRUE(host.setCommTimeouts(handle, {}));
    EXPECT_EQ(host.getCommTimeouts(handle), usb::CommTimeouts{});
    EXPECT_TRUE(host.close(handle));
    EXPECT_FALSE(host.commBaudRate(handle)) << "a closed handle reaches no port";
}

// A port nobody reads takes what fits into its buffer and then no more. As a comm time-out
// ends WriteFile: early, successfully, with the count the port took; and when the port takes
// nothing more, the next write fails with 0. The bound is the port's own write time-out, or
// the host's where the port has none.
TEST_F(CommPortTest, AWriteNobodyReadsEndsWithinItsBoundWithWhatWentOut) {
    const usb::DeviceHandle handle = host.open(stalledPort);
    ASSERT_NE(handle, usb::kInvalidHandleValue);
    const auto timedWrite = [&](const usb::CommTimeouts& timeouts, const Bytes& bytes) {
        EXPECT_TRUE(host.setCommTimeouts(handle, timeouts));
        const auto started = steady_clock::now();
        const usb::WriteResult result = host.writeFile(handle, bytes);
        return std::pair(result, steady_clock::now() - started);
    };

    const Bytes flood(1 << 20, 'A');
    const auto [someWent, tookSome] = timedWrite({}, flood);
    EXPECT_TRUE(someWent.ok) << "a short write counts as sent";
    EXPECT_GT(someWent.written, 0u) << "the buffer took the first bytes";
    EXPECT_LT(someWent.written, flood.size());
    EXPECT_GE(tookSome, milliseconds(WindowsHost::kUnboundedWriteLimitMs - 20));
    EXPECT_LT(tookSome, milliseconds(WindowsHost::kUnboundedWriteLimitMs + 2000));

    // Right after the flood the kernel may still move some of it on inside the pseudo-terminal,
    // which makes room for a few more bytes: each write that takes some counts as sent. Once
    // the port takes nothing within the time-out, the write fails with 0.
    usb::WriteResult noneWent{true, 0};
    steady_clock::duration tookNone{};
    for (int write = 0; write < 5 && noneWent.ok; ++write) {
        std::tie(noneWent, tookNone) = timedWrite({0, 0, 0, 0, 300}, flood);
        if (noneWent.ok) {
            EXPECT_GT(noneWent.written, 0u) << "write " << write;
        }
    }
    EXPECT_FALSE(noneWent.ok);
    EXPECT_EQ(noneWent.written, 0u);
    EXPECT_GE(tookNone, milliseconds(280));
    EXPECT_LT(tookNone, milliseconds(2300));
    EXPECT_TRUE(host.close(handle));
}

}  // namespace
}  // namespace dialdeck::hostwindows
