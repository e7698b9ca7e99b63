#include "host/windows/Win32TextFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "host/windows/FolderLock.h"
#include "host/windows/SystemMessage.h"
#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"
#include "keymap/LineBuffer.h"
#include "utf8/Utf8.h"

namespace dialdeck::hostwindows {
namespace {

// How long a write to a serial device may wait for the device to take the bytes.
constexpr DWORD kDeviceWriteLimitMs = 5000;

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), converted.data(),
                          size);
    return converted;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                          size, nullptr, nullptr);
    return converted;
}

// The system's text for an error (the messages trim its full stop).
std::string errorText(DWORD error) {
    return utf8(systemMessage(error));
}

[[noreturn]] void failOpen(const std::wstring& path, DWORD error) {
    throw keymap::FileError(keymap::cannotOpenMessage(utf8(path), errorText(error)));
}

[[noreturn]] void failCreate(const std::wstring& path, DWORD error) {
    throw keymap::FileError(keymap::cannotCreateMessage(utf8(path), errorText(error)));
}

[[noreturn]] void failReadOnly(const std::wstring& path) {
    throw keymap::FileError(keymap::cannotCreateMessage(utf8(path), keymap::kFileIsReadOnly));
}

[[noreturn]] void failTooLong(const std::wstring& path) {
    throw keymap::FileError(keymap::textExceedsCapacityMessage(utf8(path)));
}

std::wstring currentDirectory() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) return L".";
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length);
    }
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// A drive or UNC path, or one from the root of the current drive.
bool isAbsolute(std::wstring_view path) {
    return (path.size() >= 2 && path[1] == L':') || (!path.empty() && isSeparator(path[0]));
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || isSeparator(folder.back())) return folder + name;
    return folder + L"\\" + name;
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? L"." : path.substr(0, separator);
}

std::wstring fileNameOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// Where a write through a symbolic link goes: the file the link names.
std::wstring finalPath(const std::wstring& path) {
    UniqueHandle handle(::CreateFileW(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) return path;
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(handle.get(), resolved.data(),
                                        static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return path;
        if (length < resolved.size()) {
            resolved.resize(length);
            return resolved;
        }
        resolved.resize(length);
    }
}

// The names of our temporary files beside `base`: ".<base>.<12 hex digits>.tmp".
std::wstring tempPrefix(const std::wstring& base) {
    return L"." + base + L".";
}

bool isTempName(std::wstring_view entry, const std::wstring& base) {
    const std::wstring prefix = tempPrefix(base);
    constexpr std::size_t kDigits = 12;
    if (entry.size() != prefix.size() + kDigits + 4 ||
        ::_wcsnicmp(entry.data(), prefix.c_str(), prefix.size()) != 0 ||
        ::_wcsnicmp(entry.data() + prefix.size() + kDigits, L".tmp", 4) != 0) {
        return false;
    }
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       entry.begin() + static_cast<std::ptrdiff_t>(prefix.size() + kDigits),
                       [](wchar_t c) { return std::wcschr(L"0123456789abcdef", c) != nullptr; });
}

class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (valid()) ::FindClose(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// Removes the temporary files that killed saves left beside `base`. A running save holds its
// temporary file open without delete sharing, so one still being written cannot be deleted and
// stays.
void removeLeftovers(const std::wstring& folder, const std::wstring& base) {
    WIN32_FIND_DATAW entry{};
    const FindHandle find(::FindFirstFileExW(joinPath(folder, tempPrefix(base) + L"*.tmp").c_str(),
                                             FindExInfoBasic, &entry, FindExSearchNameMatch,
                                             nullptr, 0));
    if (!find.valid()) return;
    do {
        constexpr DWORD kNotOurs =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((entry.dwFileAttributes & kNotOurs) == 0 && isTempName(entry.cFileName, base)) {
            ::DeleteFileW(joinPath(folder, entry.cFileName).c_str());
        }
    } while (::FindNextFileW(find.get(), &entry));
}

// A new file beside the target, open without any sharing while it lives; deleted again unless
// committed.
class TempFile {
  public:
    TempFile(std::wstring path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        handle_.close();
        if (!committed_) ::DeleteFileW(path_.c_str());
    }
    const std::wstring& path() const { return path_; }
    UniqueHandle& handle() { return handle_; }
    void commit() { committed_ = true; }

  private:
    std::wstring path_;
    UniqueHandle handle_;
    bool committed_ = false;
};

// A new temporary file beside `target`, or nothing with `error` set when the folder takes none.
std::unique_ptr<TempFile> createTempBeside(const std::wstring& target, DWORD& error) {
    const std::wstring stem = joinPath(folderOf(target), tempPrefix(fileNameOf(target)));
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[32];
        ::swprintf(suffix, 32, L"%012llx.tmp",
                   static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        std::wstring path = stem + suffix;
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return std::make_unique<TempFile>(std::move(path), handle);
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return nullptr;
    }
    error = ERROR_FILE_EXISTS;
    return nullptr;
}

// stalled: the error when the file takes no byte (a serial device past its time limit).
void writeAll(HANDLE file, const std::string& bytes, const std::wstring& shown, DWORD stalled) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
            failCreate(shown, ::GetLastError());
        }
        if (written == 0) failCreate(shown, stalled);
        done += written;
    }
}

// A serial device neither holds a read until bytes come nor a write for longer than the limit.
void limitWaits(HANDLE device) {
    COMMTIMEOUTS timeouts{};
    if (!::GetCommTimeouts(device, &timeouts)) return;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = kDeviceWriteLimitMs;
    ::SetCommTimeouts(device, &timeouts);
}

bool onDisk(HANDLE file) {
    return ::GetFileType(file) == FILE_TYPE_DISK;
}

// The write through the open target itself. A file on the disk first grows to the new length
// (a full disk fails before a byte of the old content changes), then the new content goes over
// the old and the file takes its new length; a device just takes the bytes.
void writeInPlace(HANDLE file, const std::string& bytes, const std::wstring& shown) {
    if (!onDisk(file)) {
        limitWaits(file);
        writeAll(file, bytes, shown, ERROR_TIMEOUT);
        return;
    }
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(bytes.size());
    LARGE_INTEGER old{};
    if (!::GetFileSizeEx(file, &old)) failCreate(shown, ::GetLastError());
    if (size.QuadPart > old.QuadPart &&
        (!::SetFilePointerEx(file, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))) {
        failCreate(shown, ::GetLastError());
    }
    if (!::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
        failCreate(shown, ::GetLastError());
    }
    writeAll(file, bytes, shown, ERROR_WRITE_FAULT);
    if (!::SetEndOfFile(file) || !::FlushFileBuffers(file)) failCreate(shown, ::GetLastError());
}

// No sharing: while Dialdeck writes the file nobody else opens it, and a file another program
// has open fails the save with the system's text.
UniqueHandle openForWriting(const std::wstring& path, DWORD disposition) {
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Whether the old name can go, as a replace needs: not where another program holds the file
// without delete sharing, or this user may write the file but not remove it. (Asked first, as
// a failed ReplaceFileW may leave a file of its own behind.)
bool mayRemove(const std::wstring& path) {
    const UniqueHandle file(::CreateFileW(path.c_str(), DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    return file.valid();
}

enum class Replaced { Yes, UseInPlace };

// The atomic replace of `target` (attributes: the old file's, when there is one). Gives
// UseInPlace where the folder takes no new file or the old file cannot be replaced.
Replaced replaceAtomically(const std::wstring& target, const std::wstring& shown, bool existed,
                           DWORD attributes, const std::string& bytes) {
    removeLeftovers(folderOf(target), fileNameOf(target));
    DWORD error = 0;
    const std::unique_ptr<TempFile> temp = createTempBeside(target, error);
    if (!temp) {
        if (existed && error == ERROR_ACCESS_DENIED) return Replaced::UseInPlace;
        failCreate(shown, error);
    }
    writeAll(temp->handle().get(), bytes, shown, ERROR_WRITE_FAULT);
    if (!::FlushFileBuffers(temp->handle().get())) failCreate(shown, ::GetLastError());
    if (!temp->handle().close()) failCreate(shown, ::GetLastError());
    // The new file is hidden while it is a temporary file only; a replacing one takes the old
    // file's attributes itself, for systems whose ReplaceFileW does not carry them over.
    constexpr DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    ::SetFileAttributesW(temp->path().c_str(), existed && (attributes & kept)
                                                   ? attributes & kept
                                                   : FILE_ATTRIBUTE_NORMAL);
    if (!existed) {
        if (!::MoveFileExW(temp->path().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            failCreate(shown, ::GetLastError());
        }
        temp->commit();
        return Replaced::Yes;
    }
    // The old file's access list, attributes and creation time go to the new one.
    if (::ReplaceFileW(target.c_str(), temp->path().c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        temp->commit();
        return Replaced::Yes;
    }
    error = ::GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        // The old file is gone already: the new content takes its name, or at least stays.
        temp->commit();
        if (::MoveFileExW(temp->path().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            return Replaced::Yes;
        }
        failCreate(shown, ::GetLastError());
    }
    // Someone holds the file without delete sharing, or it is on a volume of its own.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
        error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_NOT_SAME_DEVICE) {
        return Replaced::UseInPlace;
    }
    failCreate(shown, error);
}

}  // namespace

Win32TextFiles::Win32TextFiles(std::string folder) : folder_(std::move(folder)) {}

Win32TextFiles::Win32TextFiles(std::string folder, std::uint32_t codePage)
    : folder_(std::move(folder)), codePage_(codePage) {}

std::string Win32TextFiles::displayText(std::string_view line) const {
    if (utf8::isValid(line)) return std::string(line);
    if (std::optional<std::string> text = codePageText(line, codePage_)) return std::move(*text);
    return keymap::displayText(line);
}

std::string Win32TextFiles::fullPath(const std::string& name) const {
    const std::wstring wideName = wide(name);
    if (isAbsolute(wideName)) return name;
    std::wstring folder = wide(folder_);
    if (!isAbsolute(folder)) {
        folder = folder.empty() ? currentDirectory() : joinPath(currentDirectory(), folder);
    }
    return utf8(joinPath(folder, wideName));
}

std::string Win32TextFiles::readWhole(const std::string& name) {
    const std::wstring path = wide(fullPath(name));
    // Other readers only: a file another program is writing fails with the system's text
    // rather than being read half written, and nobody writes it while it is read.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) failOpen(path, ::GetLastError());
    std::string bytes;
    if (onDisk(file.get())) {
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(file.get(), &size)) {
            if (static_cast<std::uint64_t>(size.QuadPart) > keymap::kMaxFileBytes)
                failTooLong(path);
            bytes.reserve(static_cast<std::size_t>(size.QuadPart));
        }
    } else {
        limitWaits(file.get());
    }
    std::vector<char> chunk(65536);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read,
                        nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
            failOpen(path, error);
        }
        if (read == 0) break;
        if (bytes.size() + read > keymap::kMaxFileBytes) failTooLong(path);
        bytes.append(chunk.data(), read);
    }
    return bytes;
}

void Win32TextFiles::writeWhole(const std::string& name, const std::string& bytes) {
    const std::wstring path = wide(fullPath(name));
    // A read-only file is read-only for administrators too, who could open it for writing.
    const DWORD entry = ::GetFileAttributesW(path.c_str());
    const bool known = entry != INVALID_FILE_ATTRIBUTES;
    if (known && (entry & FILE_ATTRIBUTE_DIRECTORY)) failCreate(path, ERROR_ACCESS_DENIED);
    if (known && (entry & FILE_ATTRIBUTE_READONLY)) failReadOnly(path);
    const bool link = known && (entry & FILE_ATTRIBUTE_REPARSE_POINT);
    // The file must take a writer now, or the replace would go where a write could not: a
    // file not writable by this user, one another program holds without write sharing.
    UniqueHandle file = openForWriting(path, OPEN_EXISTING);
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) failCreate(path, error);
        if (link) {
            // A link to a file not there yet creates that file, as creating through it always did.
            file = openForWriting(path, OPEN_ALWAYS);
            if (!file.valid()) failCreate(path, ::GetLastError());
            writeInPlace(file.get(), bytes, path);
            return;
        }
        replaceAtomically(path, path, false, 0, bytes);
        return;
    }
    // A device (NUL, COM1 in any folder) is never replaced.
    if (!onDisk(file.get())) {
        writeInPlace(file.get(), bytes, path);
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) failCreate(path, ::GetLastError());
    // A new file would part the names of a file that has several.
    if (info.nNumberOfLinks > 1) {
        writeInPlace(file.get(), bytes, path);
        return;
    }
    file.close();
    const std::wstring target = link ? finalPath(path) : path;
    if (!mayRemove(target) || replaceAtomically(target, path, true, info.dwFileAttributes, bytes) ==
                                  Replaced::UseInPlace) {
        file = openForWriting(path, OPEN_EXISTING);
        if (!file.valid()) failCreate(path, ::GetLastError());
        writeInPlace(file.get(), bytes, path);
    }
}

bool Win32TextFiles::exists(const std::string& name) {
    const std::wstring path = wide(fullPath(name));
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // Anything but a plain absence counts as present, so that nothing is replaced unseen.
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

std::optional<keymap::FileStamp> Win32TextFiles::stampOf(const std::string& name) {
    const std::wstring path = wide(fullPath(name));
    // No access rights, every sharing: only the file's metadata is asked for, so the open
    // conflicts with no other program's sharing and breaks no other program's oplock.
    const UniqueHandle file(::CreateFileW(path.c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !onDisk(file.get())) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    keymap::FileStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // FILETIME counts 100 ns steps from 1601; the stamp counts from 1970 (wrapping, never
    // overflowing, for times no file has).
    constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;
    const auto sinceEpochNs = [](std::uint64_t ticks) {
        return static_cast<std::int64_t>((ticks - kTicksTo1970) * 100);
    };
    stamp.modifiedNs = sinceEpochNs((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                    info.ftLastWriteTime.dwLowDateTime);
    // The change time moves with every write and attribute change, and SetFileTime cannot set
    // it back, so a backup restored with its old write time still tells. 0 where not kept.
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) &&
        basic.ChangeTime.QuadPart != 0) {
        stamp.changedNs = sinceEpochNs(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart));
    }
    return stamp;
}

std::unique_ptr<keymap::FolderLock> Win32TextFiles::lockFolder() {
    const std::wstring folder = folderOf(wide(fullPath("itemindex.itm")));
    return lockFolderAt(folder, utf8(folder));
}

}  // namespace dialdeck::hostwindows
