#include "host/windows/FolderLock.h"

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <utility>

#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"

namespace dialdeck::hostwindows {
namespace {

class Win32FolderLock : public keymap::FolderLock {
  public:
    explicit Win32FolderLock(UniqueHandle handle) : handle_(std::move(handle)) {}

  private:
    UniqueHandle handle_;
};

// The coarsest step of a file's write time (FAT's two seconds), in 100 ns.
constexpr std::uint64_t kWriteTimeGrain = 2 * 10000000ULL;

std::uint64_t asNumber(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// What holds the lock file open, as far as its number tells.
enum class Holder { Dialdeck, Unknown, NoDialdeck };

// The process whose number the lock file holds: a Dialdeck that holds the lock when it runs
// and started before the number was written (a later process may have the number of one that
// ended); Unknown when it runs but may not be asked (another user's); NoDialdeck otherwise,
// when no Dialdeck wrote the number or its writer has gone.
Holder holderIn(const std::wstring& lockPath, long& pid) {
    pid = 0;
    const UniqueHandle file(::CreateFileW(lockPath.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    char text[32] = {};
    DWORD read = 0;
    FILETIME written{};
    if (!file.valid() || !::ReadFile(file.get(), text, sizeof text - 1, &read, nullptr) ||
        !::GetFileTime(file.get(), nullptr, nullptr, &written)) {
        return Holder::NoDialdeck;
    }
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (number <= 0 || end == text || *end != '\r') return Holder::NoDialdeck;
    const UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                             static_cast<DWORD>(number)));
    if (!process.valid()) {
        return ::GetLastError() == ERROR_ACCESS_DENIED ? Holder::Unknown : Holder::NoDialdeck;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    if (::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT ||
        !::GetProcessTimes(process.get(), &created, &exited, &kernel, &user) ||
        asNumber(created) > asNumber(written) + kWriteTimeGrain) {
        return Holder::NoDialdeck;
    }
    pid = number;
    return Holder::Dialdeck;
}

// A lock for a folder that takes no new file: a named object of the session, one per folder.
std::unique_ptr<keymap::FolderLock> lockByName(const std::wstring& folder,
                                               const std::string& shownFolder) {
    std::wstring key = folder;
    ::CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const wchar_t c : key) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ULL;
    }
    wchar_t name[64];
    ::swprintf(name, 64, L"Local\\Dialdeck folder %016llx", static_cast<unsigned long long>(hash));
    UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, name));
    if (!mutex.valid()) return std::make_unique<keymap::FolderLock>();
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        throw keymap::FolderInUse(keymap::folderInUseMessage(shownFolder, 0));
    }
    return std::make_unique<Win32FolderLock>(std::move(mutex));
}

// Whether the lock's name holds something that is not a lock file of ours: a link to another
// file (a hard link, or a reparse point such as a symbolic link or a junction), which the open
// would truncate to a pid and remove.
bool nameHoldsSomethingElse(const std::wstring& lockPath) {
    const UniqueHandle file(::CreateFileW(
        lockPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return false;
    return info.nNumberOfLinks > 1 || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

std::unique_ptr<keymap::FolderLock> lockFolderAt(const std::wstring& folder,
                                                 const std::string& shownFolder) {
    std::wstring lockPath = folder;
    if (!lockPath.empty() && lockPath.back() != L'\\' && lockPath.back() != L'/') lockPath += L'\\';
    lockPath += L".itemindex.itm.lock";
    if (nameHoldsSomethingElse(lockPath)) return lockByName(folder, shownFolder);
    DWORD error = ERROR_ACCESS_DENIED;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A lock file that its last holder is closing denies access for a moment, and a new
        // holder writes its number a moment after it opens the file.
        if (attempt > 0) ::Sleep(20);
        // Nobody else may open the file for writing while it is held; readers may, for the pid.
        // The system closes the handle, and so removes the file, when the process ends however
        // it ends.
        UniqueHandle file(::CreateFileW(
            lockPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (file.valid()) {
            const std::string pid = std::to_string(::GetCurrentProcessId()) + "\r\n";
            DWORD written = 0;
            if (::SetEndOfFile(file.get())) {
                ::WriteFile(file.get(), pid.data(), static_cast<DWORD>(pid.size()), &written,
                            nullptr);
            }
            return std::make_unique<Win32FolderLock>(std::move(file));
        }
        error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            long pid = 0;
            const Holder holder = holderIn(lockPath, pid);
            if (holder != Holder::NoDialdeck) {
                throw keymap::FolderInUse(keymap::folderInUseMessage(shownFolder, pid));
            }
        } else if (error != ERROR_ACCESS_DENIED) {
            break;
        }
    }
    // The folder takes no new file, or what keeps the file open is no Dialdeck (a reader who
    // may not change the folder, holding a file left by a Dialdeck that ended): the session's
    // named object holds the folder. Where the folder is gone, nothing is held and the files
    // say why.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        return lockByName(folder, shownFolder);
    }
    return std::make_unique<keymap::FolderLock>();
}

}  // namespace dialdeck::hostwindows
