// dialdeck-start.exe: the Start menu's way into Dialdeck. Dialdeck reads Items.itm,
// itemindex.itm and default.itm from the folder it runs in, and the installed folder is not the
// user's: this starts dialdeck.exe in the folder given, or %APPDATA%\Dialdeck, after making
// that folder (with its parents) and copying the shipped files there where they are missing
// (itemindex.itm from default.itm). A file that is there is the user's and is never replaced.
// It has no console (the menu entry has none), so it answers in message boxes. It is linked
// statically, so that a copy of it runs anywhere.

#include "host/windows/SystemMessage.h"
#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"

#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <string>
#include <vector>

namespace {

using dialdeck::hostwindows::systemMessage;
using dialdeck::hostwindows::UniqueHandle;

constexpr const wchar_t* kUsage =
    L"Usage: dialdeck-start.exe [FOLDER]\n\n"
    L"Starts Dialdeck in FOLDER, or in %APPDATA%\\Dialdeck when none is given. The folder is "
    L"made if it is missing, and the shipped Items.itm and default.itm are copied into it "
    L"where they are missing (itemindex.itm from default.itm); files that are there are never "
    L"replaced.\n\n"
    L"To start Dialdeck in a folder of your own from a shortcut, put the folder after the "
    L"program in the shortcut's Target, in quotes if it has spaces:\n"
    L"\"C:\\Dialdeck\\dialdeck-start.exe\" \"D:\\My phone\"";

int fail(const std::wstring& why) {
    ::MessageBoxW(nullptr, why.c_str(), L"Dialdeck did not start", MB_OK | MB_ICONERROR);
    return 1;
}

int usageError(const std::wstring& why) {
    const std::wstring text = why + L"\n\n" + kUsage;
    ::MessageBoxW(nullptr, text.c_str(), L"Dialdeck did not start", MB_OK | MB_ICONERROR);
    return 2;
}

struct Arguments {
    std::vector<std::wstring> values;
};

Arguments commandLineArguments() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    Arguments result;
    for (int i = 1; arguments != nullptr && i < count; ++i)
        result.values.emplace_back(arguments[i]);
    ::LocalFree(arguments);
    return result;
}

// Makes the folder and every missing folder above it. Returns 0 or the system's error.
DWORD makeFolders(const std::wstring& folder) {
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return 0;
    DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        const std::size_t cut = folder.find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut == 0) return error;
        const std::wstring parent = folder.substr(0, cut);
        if (parent.back() == L':') return error;  // the drive itself is missing
        if (const DWORD parentError = makeFolders(parent)) return parentError;
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return 0;
        error = ::GetLastError();
    }
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return 0;
        return ERROR_DIRECTORY;  // a file of that name
    }
    return error;
}

// The full form of a folder named relative to the current one; "a\b\" as "a\b".
std::wstring fullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return full;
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

std::wstring appDataFolder() {
    wchar_t* appData = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &appData)))
        folder = std::wstring(appData) + L"\\Dialdeck";
    ::CoTaskMemFree(appData);
    return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const Arguments arguments = commandLineArguments();
    std::wstring folder;
    if (!arguments.values.empty()) {
        const std::wstring& first = arguments.values.front();
        if (first == L"/?" || first == L"-h" || first == L"--help" || first == L"-?") {
            ::MessageBoxW(nullptr, kUsage, L"dialdeck-start", MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        if (first.starts_with(L'-'))
            return usageError(L"Unknown option '" + first +
                              L"'. A folder whose name begins with "
                              L"'-' is named .\\" +
                              first + L".");
        if (arguments.values.size() > 1)
            return usageError(L"One folder is taken, but " +
                              std::to_wstring(arguments.values.size()) +
                              L" arguments were given. A folder whose name has spaces goes in "
                              L"quotes.");
        if (first.empty()) return usageError(L"The folder named is empty.");
        folder = fullPath(first);
    } else {
        folder = appDataFolder();
    }
    const std::wstring shipped = ownFolder();
    if (shipped.empty() || folder.empty()) return fail(L"No folder for Dialdeck's files is known.");

    if (const DWORD error = makeFolders(folder))
        return fail(L"Cannot make the folder " + folder + L": " + systemMessage(error));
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
