#include "host/windows/ConsoleEnd.h"

#include <atomic>

#include "host/windows/Win32.h"

namespace dialdeck::hostwindows {
namespace {

// How long a closing console waits for the program to save and end; the system allows 5 s.
constexpr DWORD kCloseGraceMs = 4500;

// A console control handler takes no context: the one object it hands the events to.
std::atomic<ConsoleEnd*> current{nullptr};

BOOL WINAPI onConsoleEvent(DWORD event) {
    ConsoleEnd* const self = current.load();
    if (self == nullptr) return FALSE;
    self->queue(event);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        ::Sleep(kCloseGraceMs);  // the process ends from its own thread meanwhile
    }
    return TRUE;
}

}  // namespace

ConsoleEnd::ConsoleEnd(std::function<void()> announce) : announce_(std::move(announce)) {
    current.store(this);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

ConsoleEnd::~ConsoleEnd() {
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    current.store(nullptr);
}

void ConsoleEnd::queue(unsigned long event) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    if (announce_) announce_();
}

std::optional<platform::EndRequest> ConsoleEnd::take() {
    unsigned long event = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (events_.empty()) return std::nullopt;
        event = events_.front();
        events_.pop_front();
    }
    constexpr int kControlCExit = static_cast<int>(0xC000013AUL);  // STATUS_CONTROL_C_EXIT
    switch (event) {
        case CTRL_C_EVENT:
            return platform::EndRequest{"Ctrl-C", kControlCExit};
        case CTRL_BREAK_EVENT:
            return platform::EndRequest{"Ctrl-Break", kControlCExit};
        case CTRL_CLOSE_EVENT:
            return platform::EndRequest{"the console closing", kControlCExit};
        default:
            return platform::EndRequest{"the end of the session", kControlCExit};
    }
}

ConsoleOutput::ConsoleOutput(int stream)
    : handle_(::GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE)) {
    gone_ = handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE;
}

std::optional<std::size_t> ConsoleOutput::write(std::string_view bytes) {
    if (gone_) return std::nullopt;
    DWORD written = 0;
    if (!::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        gone_ = true;  // the pipe's reader has gone
        return std::nullopt;
    }
    return bytes.size();  // a console may count characters, not bytes
}

AppendingFile::~AppendingFile() {
    ::CloseHandle(handle_);
}

std::optional<std::size_t> AppendingFile::write(std::string_view bytes) {
    if (gone_) return std::nullopt;
    DWORD written = 0;
    if (!::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        gone_ = true;  // a full disk, a drive gone
        return std::nullopt;
    }
    return written;
}

}  // namespace dialdeck::hostwindows
