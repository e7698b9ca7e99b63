/*
 * Runs a second process that holds a folder's lock, so that a test can meet a lock owned by
 * someone else. The parent starts its own program again with two pipes as the child's standard
 * handles, and the constructor returns once the child's one line has arrived or its output has
 * ended. The child then blocks on its input, so it ends when the parent closes that pipe or
 * terminates it.
 */
#include "tests/windowshost/LockHolder.h"

#include <memory>

#include "host/windows/Win32TextFiles.h"

namespace dialdeck::windowstests {

using hostwindows::UniqueHandle;

int holdFolderLock(const std::string& folder) {
    std::unique_ptr<keymap::FolderLock> lock;
    std::string report = "held";
    try {
        lock = hostwindows::Win32TextFiles(folder).lockFolder();
    } catch (const keymap::FileError& e) {
        report = e.what();
    }
    report += "\n";
    DWORD done = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()),
                &done, nullptr);
    char byte = 0;
    // Bytes that arrive are ignored; only the end of the input or a failed read ends the loop. The
    // lock lives until the function returns.
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &done, nullptr) && done > 0) {
    }
    return 0;
}

LockHolder::LockHolder(const std::string& folder) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE ends[4] = {};
    if (!::CreatePipe(&ends[0], &ends[1], &inherited, 0) ||
        !::CreatePipe(&ends[2], &ends[3], &inherited, 0)) {
        report_ = "no pipe";
        return;
    }
    // Both pipes were made inheritable, so the parent's ends are taken out again below. Otherwise
    // the child would inherit the writing end of its own input and never see it end.
    UniqueHandle childInput(ends[0]);
    input_ = UniqueHandle(ends[1]);
    const UniqueHandle output(ends[2]);
    UniqueHandle childOutput(ends[3]);
    ::SetHandleInformation(input_.get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);

    std::wstring program(32768, L'\0');
    program.resize(::GetModuleFileNameW(nullptr, program.data(), 32768));
    // The program's path is quoted because it may hold spaces. CreateProcessW may write to the
    // command line, hence the modifiable buffer.
    std::wstring command = L"\"" + program + L"\" ";
    for (const char c : std::string(kHoldFolderLock) + " \"" + folder + "\"") {
        command += static_cast<wchar_t>(c);  // the tests' folders are ASCII
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.get();
    startup.hStdOutput = childOutput.get();
    startup.hStdError = childOutput.get();
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          nullptr, &startup, &started)) {
        report_ = "not started: error " + std::to_string(::GetLastError());
        return;
    }
    process_ = UniqueHandle(started.hProcess);
    ::CloseHandle(started.hThread);
    pid_ = started.dwProcessId;
    // With the parent's copies closed, the child holds the only writing end of its output. If it
    // dies before its newline, the read below fails instead of waiting forever.
    childInput.close();
    childOutput.close();
    char byte = 0;
    DWORD read = 0;
    while (::ReadFile(output.get(), &byte, 1, &read, nullptr) && read == 1 && byte != '\n') {
        report_ += byte;
    }
}

void LockHolder::kill() {
    // Terminated before its input closes, so the child gets no chance to release the lock itself.
    // Termination is asynchronous, hence the wait.
    if (process_.valid()) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 30000);
        process_.close();
    }
    input_.close();
}

}  // namespace dialdeck::windowstests
