#include "host/Platform.h"

#include <algorithm>
#include <string>

#include "host/windows/ConsoleEnd.h"
#include "host/windows/Guids.h"
#include "host/windows/SetupApiDevices.h"
#include "host/windows/SystemExamination.h"
#include "host/windows/SystemMessage.h"
#include "host/windows/Win32TextFiles.h"
#include "host/windows/WindowsHost.h"

namespace dialdeck::platform {

SystemHost makeSystemHost() {
    auto host = std::make_unique<hostwindows::WindowsHost>();
    const hostwindows::WindowsHost* raw = host.get();
    return {std::move(host), [raw](std::uint32_t ms) { raw->waitForNotices(ms); }};
}

std::unique_ptr<keymap::TextFiles> makeTextFiles() {
    return std::make_unique<hostwindows::Win32TextFiles>();
}

std::vector<Finding> examineSystem() {
    std::vector<Finding> findings = hostwindows::examineDevices(
        hostwindows::describedInterfaces(hostwindows::GUID_DEVINTERFACE_USB_DEVICE),
        hostwindows::describedInterfaces(hostwindows::kP2KCommandInterfaceClass));
    hostwindows::Win32TextFiles files;
    findings.push_back(folderFinding(files));
    return findings;
}

std::unique_ptr<EndRequests> watchEndRequests(std::function<void()> announce) {
    return std::make_unique<hostwindows::ConsoleEnd>(std::move(announce));
}

std::unique_ptr<NonBlockingOutput> openNonBlockingOutput(int stream) {
    return std::make_unique<hostwindows::ConsoleOutput>(stream);
}

std::unique_ptr<NonBlockingOutput> openLogFile(const std::string& path, std::string& error) {
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring name(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), name.data(),
                          length);
    // FILE_APPEND_DATA alone: every write lands at the end, and the file is never truncated.
    HANDLE file = ::CreateFileW(name.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (path.empty() || file == INVALID_HANDLE_VALUE) {
        const std::wstring reason = hostwindows::systemMessage(::GetLastError());
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()),
                                  nullptr, 0, nullptr, nullptr);
        error.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()),
                              error.data(), size, nullptr, nullptr);
        return nullptr;
    }
    return std::make_unique<hostwindows::AppendingFile>(file);
}

void ignoreBrokenPipeSignal() {
    // Windows has no such signal: a write to a pipe without a reader fails by itself.
}

}  // namespace dialdeck::platform
