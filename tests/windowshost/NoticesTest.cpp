/*
 * Sends device-change messages to the host's hidden windows and checks what comes out at the other
 * end: a watch's callback or the events of the P2K and modem links. Each test creates its watch or
 * links first and then looks the windows up through the system. Most send from the window's own
 * thread, where SendMessage calls the window procedure directly, so results can be checked right
 * after the call. The last test sends from a second thread, and there the notice arrives only when
 * the host dispatches.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DriverSide.h"
#include "at/TMotoATMode.h"
#include "host/windows/Guids.h"
#include "host/windows/MessageWindows.h"
#include "host/windows/Win32.h"
#include "host/windows/WindowsHost.h"
#include "p2k/TMotoP2KMode.h"

namespace dialdeck::hostwindows {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr GUID kP2K = kP2KCommandInterfaceClass;

using test::Broadcast;

const std::string kPhonePath =
    R"(\\?\USB#VID_22B8&PID_4902&MI_08#6&2c3e4f5&0&0008#{4e1e1e15-52d7-11d4-852d-00105aa6f80b})";

// The hidden windows of this thread, found as the system knows them.
// This process's hidden windows: the search sees those of every program running in the prefix,
// a Dialdeck started by another test among them.
std::vector<HWND> hiddenWindows() {
    // Each search resumes after the window found last and ends at null. Windows of other processes
    // are stepped over but still serve as the place to resume from.
    std::vector<HWND> found;
    HWND after = nullptr;
    while ((after = ::FindWindowExA(HWND_MESSAGE, after, kHiddenWindowClass, nullptr)) != nullptr) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(after, &process);
        if (process == ::GetCurrentProcessId()) found.push_back(after);
    }
    return found;
}

using Changes = std::vector<usb::TDeviceChangeKind>;

TEST(HiddenWindowTest, AWatchHearsTheArrivalsAndRemovalsSentToItsWindowAndGoesWithIt) {
    WindowsHost host;
    Changes heard;
    auto watch = host.watch(usb::DeviceKind::P2KInterface,
                            [&](usb::TDeviceChangeKind change) { heard.push_back(change); });
    // The cast to a reference throws if the host's watch is not a HiddenWindow, which fails the
    // test.
    ASSERT_TRUE(dynamic_cast<HiddenWindow&>(*watch).registered());
    const std::vector<HWND> windows = hiddenWindows();
    ASSERT_EQ(windows.size(), 1u);

    Broadcast notice(kP2K, kPhonePath);
    // Of the four events only the arrival and the completed removal may reach the callback, in the
    // order sent. All four carry the same valid notice, so the event alone decides.
    for (const WPARAM event : {DBT_DEVICEARRIVAL, DBT_DEVNODES_CHANGED, DBT_DEVICEQUERYREMOVE,
                               DBT_DEVICEREMOVECOMPLETE}) {
        EXPECT_EQ(::SendMessageA(windows[0], WM_DEVICECHANGE, event, notice.lParam()), 0);
    }
    EXPECT_EQ(heard,
              (Changes{usb::TDeviceChangeKind::dcArrival, usb::TDeviceChangeKind::dcRemove}));

    // Destroying the watch must destroy its window with it.
    watch.reset();
    EXPECT_TRUE(hiddenWindows().empty());
}

TEST(HiddenWindowTest, OtherMessagesGetTheSystemsDefaultHandlingWithTheirOwnParameters) {
    WindowsHost host;
    p2k::TMotoP2KMode phones(host);
    // A link opens its window as soon as it is constructed; no handler has to be set.
    const std::vector<HWND> windows = hiddenWindows();
    ASSERT_EQ(windows.size(), 1u);
    // WM_SETTEXT's text travels in the message's second parameter.
    ASSERT_TRUE(::SetWindowTextA(windows[0], "Dialdeck"));
    char text[32] = {};
    ::GetWindowTextA(windows[0], text, sizeof text);
    EXPECT_STREQ(text, "Dialdeck");
}

TEST(HiddenWindowTest, AWatchThatEndsItselfWhileHandlingANoticeIsGoneAfterwards) {
    WindowsHost host;
    std::unique_ptr<usb::DeviceWatch> watch;
    int calls = 0;
    // The callback destroys the very watch that is calling it. It counts first and resets last, so
    // it reads nothing it captured once the watch is gone.
    watch = host.watch(usb::DeviceKind::ModemPort, [&](usb::TDeviceChangeKind) {
        ++calls;
        watch.reset();
    });
    const std::vector<HWND> windows = hiddenWindows();
    ASSERT_EQ(windows.size(), 1u);
    Broadcast arrival(GUID_DEVINTERFACE_USB_DEVICE, kPhonePath);
    ::SendMessageA(windows[0], WM_DEVICECHANGE, DBT_DEVICEARRIVAL, arrival.lParam());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(watch);
    EXPECT_TRUE(hiddenWindows().empty());
    // The old handle is checked as well, since the search above could miss a window that merely
    // left the list.
    EXPECT_FALSE(::IsWindow(windows[0]));
}

// The links on the Win32 host: which WM_DEVICECHANGE raises which event of the component.
struct NoticeCase {
    const char* name;
    WPARAM event;
    DWORD deviceType;
    // False sends the event with a zero lParam in place of a notice.
    bool withNotice;
    // The expected events of both links added together, so 2 means one from each.
    int arrivals;
    int removals;
};

// GoogleTest finds this by its name and prints the case's name with a failure instead of the
// structure's bytes.
void PrintTo(const NoticeCase& c, std::ostream* out) {
    *out << c.name;
}

class ComponentNoticeTest : public testing::TestWithParam<NoticeCase> {};

TEST_P(ComponentNoticeTest, ReachesBothLinksAsTheHostDecodesIt) {
    const NoticeCase& c = GetParam();
    WindowsHost host;
    p2k::TMotoP2KMode phones(host);
    at::TMotoATMode modems(host);
    int arrivals = 0, removals = 0;
    phones.SetOnArrival([&](auto&) { ++arrivals; });
    phones.SetOnRemove([&](auto&) { ++removals; });
    modems.SetOnArrival([&](auto&) { ++arrivals; });
    modems.SetOnRemove([&](auto&) { ++removals; });

    const std::vector<HWND> windows = hiddenWindows();
    // One window for each link.
    ASSERT_EQ(windows.size(), 2u);
    for (const HWND window : windows) {
        // The modem link's window gets the P2K class too, and the arrival case still expects 2:
        // the interface class in the notice does not decide which link reacts. The notice lives
        // through the send, which returns only when the window has handled it.
        Broadcast notice(kP2K, kPhonePath, c.deviceType);
        const LPARAM lParam = c.withNotice ? notice.lParam() : 0;
        EXPECT_EQ(::SendMessageA(window, WM_DEVICECHANGE, c.event, lParam), 0);
    }
    EXPECT_EQ(arrivals, c.arrivals);
    EXPECT_EQ(removals, c.removals);
    // No phone under wine: the refresh that ran finds none.
    EXPECT_EQ(phones.DeviseList().Count(), 0);
    EXPECT_EQ(modems.DeviseList().Count(), 0);
}

// The first two cases raise events. The others each change one thing that must silence them: the
// event, the device type, or the missing notice.
INSTANTIATE_TEST_SUITE_P(
    Events, ComponentNoticeTest,
    testing::Values(
        NoticeCase{"Arrival", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, true, 2, 0},
        NoticeCase{"Removal", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, true, 0, 2},
        NoticeCase{"QueryRemove", DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, true, 0, 0},
        NoticeCase{"RemovePending", DBT_DEVICEREMOVEPENDING, DBT_DEVTYP_DEVICEINTERFACE, true, 0,
                   0},
        NoticeCase{"VolumeArrival", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, true, 0, 0},
        NoticeCase{"ArrivalWithoutNotice", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, false, 0,
                   0}),
    [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

TEST(ComponentErrorTest, AHandlerThatThrowsCostsOnlyItsOwnNotice) {
    WindowsHost host;
    p2k::TMotoP2KMode phones(host);
    int arrivals = 0;
    phones.SetOnArrival([&](auto&) {
        // Counts before it throws, so the failed call is included in the 2 expected below.
        if (++arrivals == 1) throw std::runtime_error("handler failed");
    });
    const std::vector<HWND> windows = hiddenWindows();
    ASSERT_EQ(windows.size(), 1u);
    Broadcast arrival(kP2K, kPhonePath);
    // The exception must not leave the window procedure: the send returns 0 as usual, and the
    // second notice still reaches the handler.
    EXPECT_EQ(::SendMessageA(windows[0], WM_DEVICECHANGE, DBT_DEVICEARRIVAL, arrival.lParam()), 0);
    EXPECT_EQ(::SendMessageA(windows[0], WM_DEVICECHANGE, DBT_DEVICEARRIVAL, arrival.lParam()), 0);
    EXPECT_EQ(arrivals, 2);
}

// A program without an event loop: a notice sent from another thread (as the system sends
// them) ends the wait early and reaches the window at the next dispatch.
TEST(NoticePumpTest, ANoticeFromAnotherThreadEndsTheWaitAndArrivesAtTheDispatch) {
    WindowsHost host;
    p2k::TMotoP2KMode phones(host);
    int arrivals = 0;
    phones.SetOnArrival([&](auto&) { ++arrivals; });
    const std::vector<HWND> windows = hiddenWindows();
    ASSERT_EQ(windows.size(), 1u);

    // With no notice under way the wait must last its full time. The 10 ms of slack allow for
    // coarse timers.
    auto started = steady_clock::now();
    host.waitForNotices(150);
    EXPECT_GE(steady_clock::now() - started, milliseconds(140)) << "nothing waited";

    Broadcast arrival(kP2K, kPhonePath);
    // The send blocks its thread until the window's thread has handled the message. Declared after
    // the notice and the window list, the thread is joined before either is destroyed.
    std::jthread sender([&] {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutA(windows[0], WM_DEVICECHANGE, DBT_DEVICEARRIVAL, arrival.lParam(),
                              SMTO_NORMAL, 10000, &answer);
    });
    started = steady_clock::now();
    host.waitForNotices(10000);
    // Far below the 10 seconds asked for, so only a wait cut short by the notice passes.
    EXPECT_LT(steady_clock::now() - started, milliseconds(5000));
    // The handler runs here, on the window's own thread, which also releases the waiting sender.
    host.dispatchNotices();
    EXPECT_EQ(arrivals, 1);
}

}  // namespace
}  // namespace dialdeck::hostwindows
