/*
 * Supplies the Windows side of the platform functions, mostly by building a hostwindows object and
 * returning it behind its general interface. Text crosses the border here too: paths go from UTF-8
 * to UTF-16 for the system, while error texts and arguments come back as UTF-8. Openers that
 * cannot deliver return null, and the log file's also fills in an error text.
 */
#include "host/Platform.h"

#include <algorithm>
#include <string>

#include "host/windows/CodePage.h"
#include "host/windows/ConsoleEnd.h"
#include "host/windows/ConsoleText.h"
#include "host/windows/Guids.h"
#include "host/windows/SetupApiDevices.h"
#include "host/windows/SystemExamination.h"
#include "host/windows/SystemMessage.h"
#include "host/windows/Win32.h"
#include "host/windows/Win32TextFiles.h"
#include "host/windows/WindowsHost.h"

#include <shellapi.h>

namespace dialdeck::platform {

SystemHost makeSystemHost() {
    auto host = std::make_unique<hostwindows::WindowsHost>();
    // Moving the unique_ptr leaves the object where it is, so the pointer stays good, but only
    // while the returned host lives: the callback must not be called after that.
    const hostwindows::WindowsHost* raw = host.get();
    return {std::move(host), [raw](std::uint32_t ms) { raw->waitForNotices(ms); }};
}

std::unique_ptr<keymap::TextFiles> makeTextFiles() {
    return std::make_unique<hostwindows::Win32TextFiles>();
}

std::vector<Finding> examineSystem() {
    // The device findings come first and the folder's finding is appended last.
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
    const std::wstring name = hostwindows::wideText(path);
    // FILE_APPEND_DATA alone: every write lands at the end, and the file is never truncated.
    HANDLE file = ::CreateFileW(name.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (path.empty() || file == INVALID_HANDLE_VALUE) {
        // GetLastError is read before the text functions run, as their own system calls could
        // overwrite the code.
        error = hostwindows::utf8Text(hostwindows::systemMessage(::GetLastError()));
        return nullptr;
    }
    return std::make_unique<hostwindows::AppendingFile>(file);
}

std::unique_ptr<ConsoleText> showUtf8OnConsole(std::ostream& stream, int which) {
    // Any number other than 2 selects standard output. The handle belongs to the process and is
    // not closed here.
    void* handle = ::GetStdHandle(which == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return nullptr;  // a file or a pipe: the bytes as they are
    }
    return std::make_unique<hostwindows::ConsoleText>(stream, handle);
}

std::vector<std::string> commandLineArguments(int argc, char* argv[]) {
    // argv holds the arguments in the ANSI code page, where "Привет" is "??????"; the system
    // keeps the command line in UTF-16.
    struct LocalFreer {
        // CommandLineToArgvW returns the pointers and their strings in one block, so a single
        // LocalFree releases them all.
        void operator()(wchar_t** block) const { ::LocalFree(block); }
    };
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> arguments(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    // Falls back on argv, skipping the program name: argc 3 gives two arguments, and argc 0 gives
    // an empty range instead of one that starts past its end.
    if (!arguments) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(hostwindows::utf8Text(arguments.get()[i]));
    return args;
}

void ignoreBrokenPipeSignal() {
    // Windows has no such signal: a write to a pipe without a reader fails by itself.
}

}  // namespace dialdeck::platform
