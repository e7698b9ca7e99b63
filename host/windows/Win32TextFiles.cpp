#include "host/windows/Win32TextFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/windows/CodePage.h"
#include "host/windows/FolderLock.h"
#include "host/windows/SystemMessage.h"
#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"
#include "keymap/FileSystem.h"
#include "keymap/LineBuffer.h"
#include "utf8/Utf8.h"

namespace dialdeck::hostwindows {
namespace {

// How long a write to a serial device may wait for the device to take the bytes.
constexpr DWORD kDeviceWriteLimitMs = 5000;

// The system's text for an error (the messages trim its full stop).
std::string errorText(DWORD error) {
    return utf8Text(systemMessage(error));
}

[[noreturn]] void fail(DWORD error,
                       keymap::SystemError::Kind kind = keymap::SystemError::Kind::Failed) {
    throw keymap::SystemError(errorText(error), kind);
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

bool isDiskFile(HANDLE file) {
    return ::GetFileType(file) == FILE_TYPE_DISK;
}

// An open file or device. A temporary file of a save is hidden while it is one: it takes the
// attributes it is to have once its handle is closed.
class Win32File : public keymap::OpenFile {
  public:
    explicit Win32File(UniqueHandle handle) : handle_(std::move(handle)) {
        onDisk_ = isDiskFile(handle_.get());
        if (!onDisk_) limitWaits(handle_.get());
    }
    Win32File(UniqueHandle handle, std::wstring temporaryPath) : Win32File(std::move(handle)) {
        temporaryPath_ = std::move(temporaryPath);
    }
    void setAttributesOnClose(DWORD attributes) { attributesOnClose_ = attributes; }

    bool onDisk() const override { return onDisk_; }

    std::uint64_t size() override {
        LARGE_INTEGER size{};
        return ::GetFileSizeEx(handle_.get(), &size) ? static_cast<std::uint64_t>(size.QuadPart)
                                                     : 0;
    }

    std::size_t read(char* into, std::size_t count) override {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, std::size_t{1} << 30));
        if (!::ReadFile(handle_.get(), into, chunk, &read, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
            fail(error);
        }
        return read;
    }

    // The file grows to the new length first; it takes its final one after the write.
    void reserve(std::uint64_t size) override {
        LARGE_INTEGER length{};
        length.QuadPart = static_cast<LONGLONG>(size);
        LARGE_INTEGER old{};
        if (!::GetFileSizeEx(handle_.get(), &old)) fail(::GetLastError());
        if (length.QuadPart > old.QuadPart &&
            (!::SetFilePointerEx(handle_.get(), length, nullptr, FILE_BEGIN) ||
             !::SetEndOfFile(handle_.get()))) {
            fail(::GetLastError());
        }
        if (!::SetFilePointerEx(handle_.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
            fail(::GetLastError());
        }
    }

    void write(std::string_view bytes) override {
        // A file that takes no byte: a serial device past its time limit, or a disk that fails.
        const DWORD stalled = onDisk_ ? ERROR_WRITE_FAULT : ERROR_TIMEOUT;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(
                std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30));
            DWORD written = 0;
            if (!::WriteFile(handle_.get(), bytes.data() + done, chunk, &written, nullptr)) {
                fail(::GetLastError());
            }
            if (written == 0) fail(stalled);
            done += written;
        }
    }

    void setLength(std::uint64_t size) override {
        LARGE_INTEGER length{};
        length.QuadPart = static_cast<LONGLONG>(size);
        if (!::SetFilePointerEx(handle_.get(), length, nullptr, FILE_BEGIN) ||
            !::SetEndOfFile(handle_.get())) {
            fail(::GetLastError());
        }
    }

    void flush() override {
        if (!::FlushFileBuffers(handle_.get())) fail(::GetLastError());
    }

    void close() override {
        if (!handle_.close()) fail(::GetLastError());
        if (!temporaryPath_.empty())
            ::SetFileAttributesW(temporaryPath_.c_str(), attributesOnClose_);
    }

  private:
    UniqueHandle handle_;
    bool onDisk_ = false;
    std::wstring temporaryPath_;
    DWORD attributesOnClose_ = FILE_ATTRIBUTE_NORMAL;
};

// No sharing: while Dialdeck writes the file nobody else opens it, and a file another program
// has open fails the save with the system's text.
UniqueHandle openForWritingHandle(const std::wstring& path, DWORD disposition) {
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

bool notFound(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The operations of a save through the wide Win32 calls. ReplaceFileW gives the new file the
// old one's security, attributes, creation time and streams itself.
class Win32FileSystem : public keymap::FileSystem {
  public:
    keymap::FileEntry examine(const std::string& name) override {
        using Kind = keymap::FileEntry::Kind;
        const std::wstring path = wideText(name);
        keymap::FileEntry entry;
        // A read-only file is read-only for administrators too, who could open it for writing.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        const bool known = attributes != INVALID_FILE_ATTRIBUTES;
        if (known && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            entry.kind = Kind::Folder;
            entry.refusal = errorText(ERROR_ACCESS_DENIED);
            return entry;
        }
        entry.kind = Kind::File;
        if (known && (attributes & FILE_ATTRIBUTE_READONLY)) {
            entry.readOnly = true;
            return entry;
        }
        const bool link = known && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        // The file must take a writer now, or the replace would go where a write could not: a
        // file not writable by this user, one another program holds without write sharing.
        UniqueHandle file = openForWritingHandle(path, OPEN_EXISTING);
        if (!file.valid()) {
            const DWORD error = ::GetLastError();
            if (notFound(error)) {
                entry.kind = link ? Kind::LinkToNothing : Kind::Missing;
            } else {
                entry.refusal = errorText(error);
            }
            return entry;
        }
        // A device (NUL, COM1 in any folder) is never replaced.
        if (!isDiskFile(file.get())) {
            entry.kind = Kind::Device;
            return entry;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(file.get(), &info)) fail(::GetLastError());
        file.close();
        entry.names = info.nNumberOfLinks;
        const std::wstring target = link ? finalPath(path) : path;
        entry.target = utf8Text(target);
        entry.keptOnlyInPlace = !mayRemove(target);
        return entry;
    }

    std::unique_ptr<keymap::OpenFile> openForReading(const std::string& path) override {
        // Other readers only: a file another program is writing fails with the system's text
        // rather than being read half written, and nobody writes it while it is read.
        UniqueHandle file(::CreateFileW(wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) fail(::GetLastError());
        return std::make_unique<Win32File>(std::move(file));
    }

    std::unique_ptr<keymap::OpenFile> openForWriting(const std::string& path,
                                                     bool create) override {
        UniqueHandle file =
            openForWritingHandle(wideText(path), create ? OPEN_ALWAYS : OPEN_EXISTING);
        if (!file.valid()) fail(::GetLastError());
        return std::make_unique<Win32File>(std::move(file));
    }

    // No permission bits to give: the folder's access list gives the new file its own.
    std::unique_ptr<keymap::OpenFile> createNew(const std::string& path,
                                                std::uint32_t /*permissions*/) override {
        std::wstring widePath = wideText(path);
        UniqueHandle file(::CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!file.valid()) {
            const DWORD error = ::GetLastError();
            using Kind = keymap::SystemError::Kind;
            fail(error, error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Kind::Exists
                        : error == ERROR_ACCESS_DENIED                              ? Kind::Refused
                                                                                    : Kind::Failed);
        }
        return std::make_unique<Win32File>(std::move(file), std::move(widePath));
    }

    // The attributes a replacing file takes itself, for systems whose ReplaceFileW does not
    // carry them over; the rest comes with ReplaceFileW.
    bool takeAttributesOf(const std::string& path, keymap::OpenFile& file) override {
        constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD attributes = ::GetFileAttributesW(wideText(path).c_str());
        const DWORD kept = attributes != INVALID_FILE_ATTRIBUTES ? attributes & kKept : 0;
        static_cast<Win32File&>(file).setAttributesOnClose(kept != 0 ? kept
                                                                     : FILE_ATTRIBUTE_NORMAL);
        return true;
    }

    void replace(const std::string& fromName, const std::string& toName, bool replacing) override {
        const std::wstring from = wideText(fromName);
        const std::wstring to = wideText(toName);
        if (!replacing) {
            if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
                fail(::GetLastError());
            return;
        }
        if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                           nullptr, nullptr)) {
            return;
        }
        const DWORD error = ::GetLastError();
        using Kind = keymap::SystemError::Kind;
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            // The old file is gone already: the new content takes its name, or at least stays.
            if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return;
            fail(::GetLastError(), Kind::NewFileKept);
        }
        // Someone holds the file without delete sharing, or it is on a volume of its own.
        const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                             error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
                             error == ERROR_NOT_SAME_DEVICE;
        fail(error, refused ? Kind::Refused : Kind::Failed);
    }

    void remove(const std::string& path) noexcept override {
        ::DeleteFileW(wideText(path).c_str());
    }

    // A running save holds its temporary file open without delete sharing, so one still being
    // written cannot be deleted and stays.
    void removeLeftover(const std::string& path) override {
        const std::wstring widePath = wideText(path);
        const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
        constexpr DWORD kNotOurs =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotOurs) == 0)
            ::DeleteFileW(widePath.c_str());
    }

    std::vector<std::string> namesBeside(const std::string& path, std::string_view prefix,
                                         std::string_view suffix) override {
        const std::wstring widePrefix = wideText(prefix);
        const std::wstring wideSuffix = wideText(suffix);
        std::vector<std::string> names;
        WIN32_FIND_DATAW entry{};
        const FindHandle find(::FindFirstFileExW(
            joinPath(folderOf(wideText(path)), widePrefix + L"*" + wideSuffix).c_str(),
            FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
        if (!find.valid()) return names;
        do {
            // The pattern matches short names too: the long one must match as the system
            // compares names, without regard to case.
            const std::wstring_view name = entry.cFileName;
            if (name.size() >= widePrefix.size() + wideSuffix.size() &&
                ::_wcsnicmp(name.data(), widePrefix.c_str(), widePrefix.size()) == 0 &&
                ::_wcsnicmp(name.data() + name.size() - wideSuffix.size(), wideSuffix.c_str(),
                            wideSuffix.size()) == 0) {
                names.push_back(utf8Text(name));
            }
        } while (::FindNextFileW(find.get(), &entry));
        return names;
    }

    std::string nameOf(const std::string& path) const override {
        return utf8Text(fileNameOf(wideText(path)));
    }

    std::string beside(const std::string& path, const std::string& name) const override {
        return utf8Text(joinPath(folderOf(wideText(path)), wideText(name)));
    }
};

}  // namespace

Win32TextFiles::Win32TextFiles(std::string folder) : folder_(std::move(folder)) {}

Win32TextFiles::Win32TextFiles(std::string folder, std::uint32_t codePage)
    : folder_(std::move(folder)), codePage_(codePage) {}

std::string Win32TextFiles::displayText(std::string_view line) const {
    if (utf8::isValid(line)) return std::string(line);
    if (std::optional<std::string> text = codePageText(line, codePage_)) return std::move(*text);
    return keymap::displayText(line);
}

std::wstring Win32TextFiles::folder() const {
    std::wstring folder = wideText(folder_);
    if (!isAbsolute(folder)) {
        folder = folder.empty() ? currentDirectory() : joinPath(currentDirectory(), folder);
    }
    // Without a separator at the end, but for the root of a drive.
    while (folder.size() > 1 && isSeparator(folder.back()) &&
           !(folder.size() == 3 && folder[1] == L':')) {
        folder.pop_back();
    }
    return folder;
}

std::string Win32TextFiles::fullPath(const std::string& name) const {
    const std::wstring wideName = wideText(name);
    if (isAbsolute(wideName)) return name;
    return utf8Text(joinPath(folder(), wideName));
}

std::string Win32TextFiles::readWhole(const std::string& name) {
    Win32FileSystem files;
    return keymap::readFile(files, fullPath(name));
}

void Win32TextFiles::writeWhole(const std::string& name, const std::string& bytes) {
    Win32FileSystem files;
    keymap::saveFile(files, fullPath(name), bytes);
}

bool Win32TextFiles::exists(const std::string& name) {
    const std::wstring path = wideText(fullPath(name));
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // Anything but a plain absence counts as present, so that nothing is replaced unseen.
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

std::optional<keymap::FileStamp> Win32TextFiles::stampOf(const std::string& name) {
    const std::wstring path = wideText(fullPath(name));
    // No access rights, every sharing: only the file's metadata is asked for, so the open
    // conflicts with no other program's sharing and breaks no other program's oplock.
    const UniqueHandle file(::CreateFileW(path.c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !isDiskFile(file.get())) return std::nullopt;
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
    const std::wstring folder = this->folder();
    return lockFolderAt(folder, utf8Text(folder));
}

}  // namespace dialdeck::hostwindows
