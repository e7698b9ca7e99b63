/*
 * Checks how runOverlapped drives one asynchronous device request from issue to end, first against
 * a scripted fake and then against real Windows handles. The scripted cases fix the answer to each
 * step, then compare both the returned OverlappedEnd and the exact sequence of calls. The Win32
 * tests use a named pipe's listen control as a request that pends, and a temporary file as a
 * handle that refuses a phone's request. The rule behind them is that a pending request must be
 * finished before its buffers go, since the device may write into them until then.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host/windows/OverlappedRequest.h"
#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"
#include "host/windows/Win32Overlapped.h"
#include "host/windows/WindowsHost.h"

#include <winioctl.h>

namespace dialdeck::hostwindows {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using Issued = OverlappedCalls::Issued;
using Waited = OverlappedCalls::Waited;
using Completion = OverlappedCalls::Completion;
using usb::RequestOutcome;

// Plays the device: it answers the issue as scripted and completes the request when the
// wait is signalled, or when it is cancelled. It writes into the caller's buffer at
// completion, as a driver does, and reports a wait for a request that it will never
// complete instead of hanging.
class ScriptedDevice final : public OverlappedCalls {
  public:
    // The defaults describe a request that stays pending until it is cancelled. `waited` matters
    // only if wait() is called, so the rows that end at issue() carry TimedOut without effect.
    struct Script {
        Issued issued = Issued::Pending;
        Waited waited = Waited::TimedOut;
        // Serves twice: finish() returns it, and its byte count sets how much complete() writes
        // into the buffer.
        Completion end{};
    };

    // The span does not own its memory, so the caller's buffer has to outlive the device.
    ScriptedDevice(Script script, std::span<std::uint8_t> buffer)
        : script_(script), buffer_(buffer) {}

    Issued issue() override {
        calls.push_back("issue");
        // Only a pending request can still touch the buffer later; a refused one never writes, and
        // one completed at once writes before issue() returns.
        open = script_.issued == Issued::Pending;
        if (script_.issued == Issued::Completed) complete();
        return script_.issued;
    }
    Waited wait(std::uint32_t ms) override {
        calls.push_back("wait " + std::to_string(ms));
        if (script_.waited == Waited::Signalled) complete();
        return script_.waited;
    }
    void cancel() override {
        calls.push_back("cancel");
        // Only noted here: the request stays open after a cancel, as a real one does, until
        // finish(true) sees it end.
        cancelled_ = true;
    }
    Completion finish(bool wait) override {
        calls.push_back(wait ? "finish waiting" : "finish");
        if (open) {
            // Returning without waiting leaves `open` set, so the test's final check catches a
            // caller that gives up here.
            if (!wait) return {false, 0};
            // ADD_FAILURE does not stop the test, so the request is then completed and the
            // remaining checks still run.
            if (!cancelled_) ADD_FAILURE() << "waits for a request that never ends";
            complete();
        }
        return script_.end;
    }

    std::vector<std::string> calls;
    bool open = false;  // the device may still write into the buffer

  private:
    void complete() {
        open = false;
        // The count is capped at the buffer's size, so a script that claims more bytes than fit
        // cannot write past the end.
        std::fill_n(buffer_.begin(), std::min<std::size_t>(script_.end.bytes, buffer_.size()),
                    0xAB);
    }

    Script script_;
    std::span<std::uint8_t> buffer_;
    bool cancelled_ = false;
};

struct ScriptCase {
    const char* name;
    ScriptedDevice::Script script;
    OverlappedEnd expected;
    std::vector<std::string> calls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScriptCase; without it a failing case is printed as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

class OverlappedScriptTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(OverlappedScriptTest, EndsAsTheDeviceDidAndNeverLeavesTheRequestOpen) {
    const ScriptCase& c = GetParam();
    std::vector<std::uint8_t> buffer(16, 0);
    ScriptedDevice device(c.script, buffer);
    const OverlappedEnd end = runOverlapped(device, 5000);
    EXPECT_EQ(end.outcome, c.expected.outcome);
    EXPECT_EQ(end.callAccepted, c.expected.callAccepted);
    EXPECT_EQ(end.succeeded, c.expected.succeeded);
    EXPECT_EQ(end.bytes, c.expected.bytes);
    EXPECT_EQ(device.calls, c.calls);
    EXPECT_FALSE(device.open) << "the request outlives its buffers";
}

// Shared by timed-out and failed waits: after the cancel comes a waiting finish, because a cancel
// alone does not prove that the request has ended.
const std::vector<std::string> kCancelled = {"issue", "wait 5000", "cancel", "finish waiting"};

// Completed means that the device ended the request, not that it succeeded:
// PendingThenFailedByTheDevice is Completed with `succeeded` false. After a cancel the result of
// finish decides: success with 4 bytes turns a timeout into Completed, while failure with 3 bytes
// stays TimedOut and keeps the 3. `callAccepted` is true only where issue() itself completed.
INSTANTIATE_TEST_SUITE_P(
    Requests, OverlappedScriptTest,
    testing::Values(ScriptCase{"RefusedAtOnce",
                               {Issued::Refused, Waited::TimedOut, {false, 0}},
                               {RequestOutcome::WaitFailed, false, false, 0},
                               {"issue"}},
                    ScriptCase{"CompletedAtOnce",
                               {Issued::Completed, Waited::TimedOut, {true, 5}},
                               {RequestOutcome::Completed, true, true, 5},
                               {"issue", "finish"}},
                    ScriptCase{"PendingThenCompleted",
                               {Issued::Pending, Waited::Signalled, {true, 9}},
                               {RequestOutcome::Completed, false, true, 9},
                               {"issue", "wait 5000", "finish waiting"}},
                    ScriptCase{"PendingThenFailedByTheDevice",
                               {Issued::Pending, Waited::Signalled, {false, 0}},
                               {RequestOutcome::Completed, false, false, 0},
                               {"issue", "wait 5000", "finish waiting"}},
                    ScriptCase{"PendingForEverThenCancelled",
                               {Issued::Pending, Waited::TimedOut, {false, 0}},
                               {RequestOutcome::TimedOut, false, false, 0},
                               kCancelled},
                    ScriptCase{"CompletedWhileBeingCancelled",
                               {Issued::Pending, Waited::TimedOut, {true, 4}},
                               {RequestOutcome::Completed, false, true, 4},
                               kCancelled},
                    ScriptCase{"CancelledAfterAPartialTransfer",
                               {Issued::Pending, Waited::TimedOut, {false, 3}},
                               {RequestOutcome::TimedOut, false, false, 3},
                               kCancelled},
                    ScriptCase{"WaitFailedThenCancelled",
                               {Issued::Pending, Waited::Failed, {false, 0}},
                               {RequestOutcome::WaitFailed, false, false, 0},
                               kCancelled}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// The named-pipe file system's "listen for a client" control (not in mingw-w64's headers).
constexpr DWORD kPipeListen = CTL_CODE(FILE_DEVICE_NAMED_PIPE, 2, METHOD_BUFFERED, FILE_ANY_ACCESS);

// A real device control that pends: a named pipe's server listening for a client
// (FSCTL_PIPE_LISTEN) until one connects, or for ever.
class ListeningPipe {
  public:
    // The process id keeps test runs at the same time apart. The pipe allows one instance, so two
    // of these cannot exist together in a process. name_ must be declared before server_, whose
    // initialiser reads it. FILE_FLAG_OVERLAPPED lets the listen pend instead of blocking the
    // call.
    ListeningPipe()
        : name_(R"(\\.\pipe\dialdeck-test-)" + std::to_string(::GetCurrentProcessId())),
          server_(::CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr)) {}

    bool valid() const { return server_.valid(); }
    HANDLE server() const { return server_.get(); }
    // A client connects after a pause, from another thread.
    std::jthread connectAfter(milliseconds pause) {
        // The thread writes client_ through `this`, so the returned jthread, which joins when
        // destroyed, must go before the pipe does.
        return std::jthread([this, pause] {
            std::this_thread::sleep_for(pause);
            client_ = UniqueHandle(::CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
        });
    }
    // Call this only once the connecting thread has joined, as it touches client_ too. The server
    // end must be disconnected before it can listen for another client.
    void disconnect() {
        client_.close();
        ::DisconnectNamedPipe(server_.get());
    }

  private:
    std::string name_;
    UniqueHandle server_;
    UniqueHandle client_;
};

TEST(Win32OverlappedTest, ARealRequestEndsWhenTheDeviceCompletesItOrIsCancelledAtItsLimit) {
    ListeningPipe pipe;
    ASSERT_TRUE(pipe.valid());

    {
        DeviceControl listen(pipe.server(), kPipeListen, {}, {});
        const auto started = steady_clock::now();
        // Declared after `listen`, so the thread is joined at the end of this block, before
        // disconnect() uses client_.
        const auto client = pipe.connectAfter(milliseconds(100));
        const OverlappedEnd end = runOverlapped(listen, 5000);
        EXPECT_EQ(end.outcome, RequestOutcome::Completed);
        EXPECT_TRUE(end.succeeded);
        // Well under the 5000 ms limit, which shows that the client's arrival ended the wait and
        // not the timeout.
        EXPECT_LT(steady_clock::now() - started, milliseconds(4000));
    }
    pipe.disconnect();

    {
        DeviceControl listen(pipe.server(), kPipeListen, {}, {});
        const auto started = steady_clock::now();
        const OverlappedEnd end = runOverlapped(listen, 200);
        const auto took = steady_clock::now() - started;
        EXPECT_EQ(end.outcome, RequestOutcome::TimedOut);
        EXPECT_FALSE(end.callAccepted);
        // The bound lies 10 ms below the limit because a Windows wait can end slightly early, by
        // the granularity of the system clock.
        EXPECT_GE(took, milliseconds(190));
        EXPECT_LT(took, milliseconds(2000));
    }

    // The cancelled listen is over: the pipe takes a new one, which a client completes.
    DeviceControl listen(pipe.server(), kPipeListen, {}, {});
    const auto client = pipe.connectAfter(milliseconds(50));
    EXPECT_EQ(runOverlapped(listen, 5000).outcome, RequestOutcome::Completed);
}

TEST(Win32OverlappedTest, AHandleThatIsNoPhoneRefusesTheRequestAtOnceAndKeepsTheOutputUntouched) {
    char folder[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathA(MAX_PATH, folder), 0u);
    // With 0 as its number, GetTempFileNameA also creates the file, so host.open() finds one that
    // exists.
    ASSERT_NE(::GetTempFileNameA(folder, "ddk", 0, path), 0u);

    WindowsHost host;
    const usb::DeviceHandle file = host.open(path);
    ASSERT_NE(file, usb::kInvalidHandleValue);
    const std::vector<std::uint8_t> status = {0xC1, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00};
    // Filled with a non-zero pattern so that even zeros written into the reply would show up in
    // the check below.
    std::vector<std::uint8_t> reply(4101, 0x5A);
    const auto started = steady_clock::now();
    const usb::ControlResult result = host.controlRequest(file, status, reply, 5000);
    EXPECT_EQ(result.outcome, RequestOutcome::WaitFailed);
    EXPECT_FALSE(result.callAccepted);
    EXPECT_LT(steady_clock::now() - started, milliseconds(1000));
    EXPECT_TRUE(std::all_of(reply.begin(), reply.end(), [](std::uint8_t b) { return b == 0x5A; }));
    EXPECT_TRUE(host.close(file));
    ::DeleteFileA(path);

    // A handle that was never opened, or is closed already, reaches no device at all.
    EXPECT_EQ(host.controlRequest(file, status, reply, 5000).outcome, RequestOutcome::WaitFailed);
    // `file` still holds the old value after its close, so this is a second close of the same
    // handle and must report failure.
    EXPECT_FALSE(host.close(file));
    EXPECT_FALSE(host.close(0));
}

}  // namespace
}  // namespace dialdeck::hostwindows
