// dialdeck-start.exe: the Start menu's way into Dialdeck. Dialdeck reads Items.itm,
// itemindex.itm and default.itm from the folder it runs in, and the installed folder is not the
// user's: this starts dialdeck.exe in the folder given, or %APPDATA%\Dialdeck, after copying
// the shipped files there where they are missing (itemindex.itm from default.itm). A file that
// is there is the user's and is never replaced. When it cannot start Dialdeck it says why in a
// message box, since the menu entry has no console.

#include "host/windows/SystemMessage.h"
#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"

#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <string>

namespace {

using dialdeck::hostwindows::systemMessage;
using dialdeck::hostwindows::UniqueHandle;

int fail(const std::wstring& why) {
    ::MessageBoxW(nullptr, why.c_str(), L"Dialdeck did not start", MB_OK | MB_ICONERROR);
    return 1;
}

// The folder this program lies in, where dialdeck.exe and the shipped files are.
std::wstring ownFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring userFolder() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::wstring named = arguments != nullptr && count > 1 ? arguments[1] : L"";
    ::LocalFree(arguments);
    if (!named.empty()) return named;
    wchar_t* appData = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &appData)))
        folder = std::wstring(appData) + L"\\Dialdeck";
    ::CoTaskMemFree(appData);
    return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring shipped = ownFolder();
    const std::wstring folder = userFolder();
    if (shipped.empty() || folder.empty()) return fail(L"No folder for Dialdeck's files is known.");

    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return fail(L"Cannot make the folder " + folder + L": " + systemMessage(::GetLastError()));
    struct Copy {
        const wchar_t* name;
        const wchar_t* from;
    };
    constexpr std::array copies{Copy{L"Items.itm", L"Items.itm"},
                                Copy{L"default.itm", L"default.itm"},
                                Copy{L"itemindex.itm", L"default.itm"}};
    for (const Copy& copy : copies) {
        const std::wstring from = shipped + L"\\" + copy.from;
        const std::wstring to = folder + L"\\" + copy.name;
        // Never over a file that is there, whatever it is.
        if (!::CopyFileW(from.c_str(), to.c_str(), TRUE) && ::GetLastError() != ERROR_FILE_EXISTS)
            return fail(L"Cannot copy " + from + L" to " + folder + L": " +
                        systemMessage(::GetLastError()));
    }

    const std::wstring program = shipped + L"\\dialdeck.exe";
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &started))
        return fail(L"Cannot start " + program + L": " + systemMessage(::GetLastError()));
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    return 0;
}
