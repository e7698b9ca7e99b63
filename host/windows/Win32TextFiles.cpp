#include "host/windows/Win32TextFiles.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"

namespace dialdeck::hostwindows {
namespace {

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

// The system's text for an error, without trailing blanks, line breaks and full stops.
std::string errorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length != 0 ? utf8(std::wstring_view(buffer, length))
                                   : "System error " + std::to_string(error);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && std::string_view(" \t\r\n.").find(text.back()) != std::string::npos) {
        text.pop_back();
    }
    return text;
}

[[noreturn]] void fail(const char* what, const std::wstring& path, DWORD error) {
    throw keymap::FileError(std::string(what) + " \"" + utf8(path) + "\". " + errorText(error));
}

[[noreturn]] void failOpen(const std::wstring& path, DWORD error) {
    fail("Cannot open file", path, error);
}

[[noreturn]] void failCreate(const std::wstring& path, DWORD error) {
    fail("Cannot create file", path, error);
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

// A new file beside the target; deleted again unless committed.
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

std::unique_ptr<TempFile> createTempBeside(const std::wstring& target, const std::wstring& shown) {
    const std::wstring folder = folderOf(target);
    const std::wstring base = fileNameOf(target);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[32];
        ::swprintf(suffix, 32, L".%012llx.tmp",
                   static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        std::wstring path = joinPath(folder, L"." + base + suffix);
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return std::make_unique<TempFile>(std::move(path), handle);
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) failCreate(shown, error);
    }
    failCreate(shown, ERROR_FILE_EXISTS);
}

void writeAll(HANDLE file, const std::string& bytes, const std::wstring& shown) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
            failCreate(shown, ::GetLastError());
        }
        if (written == 0) failCreate(shown, ERROR_WRITE_FAULT);
        done += written;
    }
}

}  // namespace

Win32TextFiles::Win32TextFiles(std::string folder) : folder_(std::move(folder)) {}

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
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) failOpen(path, ::GetLastError());
    std::string bytes;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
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
        bytes.append(chunk.data(), read);
    }
    return bytes;
}

void Win32TextFiles::writeWhole(const std::string& name, const std::string& bytes) {
    const std::wstring path = wide(fullPath(name));
    std::wstring target = path;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (existed) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) failCreate(path, ERROR_ACCESS_DENIED);
        if (attributes & FILE_ATTRIBUTE_READONLY) failCreate(path, ERROR_ACCESS_DENIED);
        // The file must take a writer now, or the replace would go where a write could not.
        UniqueHandle probe(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid()) failCreate(path, ::GetLastError());
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) target = finalPath(path);
    } else if (const DWORD error = ::GetLastError();
               error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        failCreate(path, error);
    }

    const std::unique_ptr<TempFile> temp = createTempBeside(target, path);
    writeAll(temp->handle().get(), bytes, path);
    if (!::FlushFileBuffers(temp->handle().get())) failCreate(path, ::GetLastError());
    if (!temp->handle().close()) failCreate(path, ::GetLastError());
    // The new file is hidden while it is a temporary file only; a replacing one takes the old
    // file's attributes itself, for systems whose ReplaceFileW does not carry them over.
    constexpr DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD newAttributes =
        existed && (attributes & kept) ? attributes & kept : FILE_ATTRIBUTE_NORMAL;
    ::SetFileAttributesW(temp->path().c_str(), newAttributes);
    const bool replaced =
        existed
            ? ::ReplaceFileW(target.c_str(), temp->path().c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE
            : ::MoveFileExW(temp->path().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!replaced) failCreate(path, ::GetLastError());
    temp->commit();
}

bool Win32TextFiles::exists(const std::string& name) {
    const std::wstring path = wide(fullPath(name));
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // Anything but a plain absence counts as present, so that nothing is replaced unseen.
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace dialdeck::hostwindows
