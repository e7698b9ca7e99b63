#include "host/linux/PosixTextFiles.h"
#include "host/linux/FolderLock.h"
#include "host/linux/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace dialdeck::hostlinux {
namespace {

// How long a write to a FIFO or a device may wait for its reader to take the bytes.
constexpr std::chrono::milliseconds kDeviceWriteLimit{5000};

[[noreturn]] void failOpen(const std::string& path, int error) {
    throw keymap::FileError(keymap::cannotOpenMessage(path, std::strerror(error)));
}

[[noreturn]] void failCreate(const std::string& path, int error) {
    throw keymap::FileError(keymap::cannotCreateMessage(path, std::strerror(error)));
}

[[noreturn]] void failReadOnly(const std::string& path) {
    throw keymap::FileError(keymap::cannotCreateMessage(path, keymap::kFileIsReadOnly));
}

[[noreturn]] void failTooLong(const std::string& path) {
    throw keymap::FileError(keymap::textExceedsCapacityMessage(path));
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A folder removed while we work in it still has the name it had, for the messages.
        const ssize_t n = ::readlink("/proc/self/cwd", buffer.data(), buffer.size());
        if (n <= 0 || static_cast<std::size_t>(n) == buffer.size()) return ".";
        std::string folder(buffer.data(), static_cast<std::size_t>(n));
        constexpr std::string_view kDeleted = " (deleted)";
        if (folder.size() > kDeleted.size() && folder.ends_with(kDeleted))
            folder.resize(folder.size() - kDeleted.size());
        return folder;
    }
    return buffer.data();
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names of our temporary files beside `base`: ".<base>.<12 hex digits>.tmp".
std::string tempPrefix(const std::string& base) {
    return "." + base + ".";
}

bool isTempName(const std::string& entry, const std::string& base) {
    const std::string prefix = tempPrefix(base);
    constexpr std::size_t kDigits = 12;
    if (entry.size() != prefix.size() + kDigits + 4 ||
        entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < prefix.size() + kDigits; ++i) {
        if (std::strchr("0123456789abcdef", entry[i]) == nullptr || entry[i] == '\0') return false;
    }
    return true;
}

// Removes the temporary files that killed saves left beside `base`. A save holds a lock on its
// temporary file while it lives, so one still being written is left alone.
void removeLeftovers(const std::string& folder, const std::string& base) {
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!isTempName(name, base)) continue;
        UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(dirFd, name.c_str(), 0);
    }
}

// A new file beside the target, locked while it lives; removed again unless committed.
class TempFile {
  public:
    TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!committed_) ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    UniqueFd& fd() { return fd_; }
    void commit() { committed_ = true; }

  private:
    std::string path_;
    UniqueFd fd_;
    bool committed_ = false;
};

// A new temporary file beside `target`, or nothing with errno set when the folder takes none.
// mode: the permission bits it is created with (the umask may take some away).
std::unique_ptr<TempFile> createTempBeside(const std::string& target, mode_t mode) {
    const std::string stem = joinPath(folderOf(target), tempPrefix(baseOf(target)));
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        std::string path = stem + suffix;
        // Never more open than the old file while it is filled; its exact bits come later.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            auto temp = std::make_unique<TempFile>(std::move(path), fd);
            ::flock(fd, LOCK_EX);
            return temp;
        }
        if (errno != EEXIST) return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

// Writes everything from `offset` on (a regular file) or at the current position (offset < 0).
// A FIFO or device opened without blocking may take its bytes slowly, within a time limit.
void writeAll(int fd, const std::string& bytes, off_t offset, const std::string& shownPath) {
    const auto deadline = std::chrono::steady_clock::now() + kDeviceWriteLimit;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const std::size_t count = bytes.size() - done;
        const ssize_t n = offset < 0 ? ::write(fd, from, count)
                                     : ::pwrite(fd, from, count, offset + static_cast<off_t>(done));
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) failCreate(shownPath, errno);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) == 0) {
            failCreate(shownPath, ETIMEDOUT);
        }
    }
}

// SIGPIPE held back on this thread while it lives: a FIFO whose reader goes away makes the write
// fail with EPIPE instead of ending the program.
class NoBrokenPipeSignal {
  public:
    NoBrokenPipeSignal() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~NoBrokenPipeSignal() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoBrokenPipeSignal(const NoBrokenPipeSignal&) = delete;
    NoBrokenPipeSignal& operator=(const NoBrokenPipeSignal&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool wasPending_ = false;
};

// The save's own create-or-empty write, through the name as it is: a regular file gets its
// blocks first and the size limit is checked (a full disk or a limit fails before a byte
// changes), then the new content goes over the old and the file takes its new length. Nothing
// waits for a FIFO's reader.
void writeInPlace(const std::string& path, const std::string& bytes, bool create) {
    UniqueFd fd(::open(
        path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0666));
    if (!fd.valid()) failCreate(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) failCreate(path, errno);
    if (S_ISREG(st.st_mode)) {
        const auto size = static_cast<off_t>(bytes.size());
        // The limit holds for every byte written, also over old ones.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            bytes.size() > limit.rlim_cur) {
            failCreate(path, EFBIG);
        }
        if (size > 0 && ::fallocate(fd.get(), 0, 0, size) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS) {
            failCreate(path, errno);
        }
        writeAll(fd.get(), bytes, 0, path);
        if (::ftruncate(fd.get(), size) != 0) failCreate(path, errno);
        if (::fsync(fd.get()) != 0) failCreate(path, errno);
    } else {
        const NoBrokenPipeSignal noSignal;
        writeAll(fd.get(), bytes, -1, path);
    }
    if (fd.close() != 0) failCreate(path, errno);
}

// The folder's entry for the rename reaches the disk too; some file systems cannot sync a
// folder, and the file itself is in place by then, so this is best effort.
void syncFolderOf(const std::string& path) {
    UniqueFd fd(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

enum class Replaced { Yes, UseInPlace };

// The inode flags (chattr) of an open file; 0 where the file system has none.
unsigned inodeFlags(int fd) {
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? static_cast<unsigned>(flags) : 0U;
}

// Gives the new file `fd` the extended attributes of the file at `oldPath`; false where the new
// file cannot have all of them, or where the old file has inode flags a new file lacks.
bool takesWhatTheOldFileHas(const std::string& oldPath, int fd) {
    {
        UniqueFd old(::open(oldPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        // A file we cannot read keeps its flags to itself; the in-place write keeps them.
        if (!old.valid()) return false;
        if ((inodeFlags(old.get()) & ~inodeFlags(fd)) != 0) return false;
    }
    ssize_t size = ::listxattr(oldPath.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(size) + 1);
    size = ::listxattr(oldPath.c_str(), names.data(), names.size());
    if (size < 0) return false;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        const ssize_t length = ::getxattr(oldPath.c_str(), name.c_str(), nullptr, 0);
        if (length < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(length) + 1);
        const ssize_t got = ::getxattr(oldPath.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 ||
            ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
            return false;
        }
    }
    return true;
}

// The atomic replace of `target` (old: what stands there, or nothing for a new file). Gives
// UseInPlace where a new file could not be what the old one was.
Replaced replaceAtomically(const std::string& target, const std::string& shownPath,
                           const struct stat* old, const std::string& bytes) {
    removeLeftovers(folderOf(target), baseOf(target));
    const std::unique_ptr<TempFile> temp =
        createTempBeside(target, old != nullptr ? (old->st_mode & 0777) : 0666);
    if (!temp) {
        if (old != nullptr && (errno == EACCES || errno == EPERM)) return Replaced::UseInPlace;
        failCreate(shownPath, errno);
    }
    const int fd = temp->fd().get();
    if (old != nullptr && !takesWhatTheOldFileHas(target, fd)) return Replaced::UseInPlace;
    writeAll(fd, bytes, 0, shownPath);
    if (old != nullptr) {
        struct stat made {};
        if (::fstat(fd, &made) != 0) failCreate(shownPath, errno);
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            return Replaced::UseInPlace;
        }
        if (::fchmod(fd, old->st_mode & 07777) != 0) failCreate(shownPath, errno);
    }
    if (::fsync(fd) != 0) failCreate(shownPath, errno);
    if (temp->fd().close() != 0) failCreate(shownPath, errno);
    if (::rename(temp->path().c_str(), target.c_str()) != 0) {
        // A bind-mounted file, a sticky folder, another file system under the name.
        if (old != nullptr &&
            (errno == EBUSY || errno == EXDEV || errno == EPERM || errno == EACCES)) {
            return Replaced::UseInPlace;
        }
        failCreate(shownPath, errno);
    }
    temp->commit();
    syncFolderOf(target);
    return Replaced::Yes;
}

// What a new file could not carry over: more names than one, set-id bits, an access list.
bool onlyInPlaceKeeps(const std::string& path, const struct stat& st) {
    return st.st_nlink > 1 || (st.st_mode & (S_ISUID | S_ISGID)) != 0 ||
           ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

}  // namespace

void ignoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

PosixTextFiles::PosixTextFiles(std::string directory) : directory_(std::move(directory)) {}

std::string PosixTextFiles::fullPath(const std::string& name) const {
    if (!name.empty() && name.front() == '/') return name;
    std::string folder = directory_;
    if (folder.empty() || folder.front() != '/') {
        folder = folder.empty() ? currentDirectory() : joinPath(currentDirectory(), folder);
    }
    return joinPath(folder, name);
}

std::string PosixTextFiles::readWhole(const std::string& name) {
    const std::string path = fullPath(name);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) failOpen(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) failOpen(path, errno);
    if (S_ISDIR(st.st_mode)) failOpen(path, EISDIR);
    std::string bytes;
    if (S_ISREG(st.st_mode)) {
        if (static_cast<std::size_t>(st.st_size) > keymap::kMaxFileBytes) failTooLong(path);
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            failOpen(path, errno);
        }
        if (bytes.size() + static_cast<std::size_t>(n) > keymap::kMaxFileBytes) failTooLong(path);
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

void PosixTextFiles::writeWhole(const std::string& name, const std::string& bytes) {
    const std::string path = fullPath(name);
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        if (errno != ENOENT) failCreate(path, errno);
        replaceAtomically(path, path, nullptr, bytes);
        return;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A link to a file not there yet creates that file, as creating through it always did.
        if (errno != ENOENT) failCreate(path, errno);
        writeInPlace(path, bytes, true);
        return;
    }
    if (S_ISDIR(st.st_mode)) failCreate(path, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        writeInPlace(path, bytes, false);
        return;
    }
    // A file without any write bit counts as read-only even for root, who could write it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) failReadOnly(path);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        const int error = errno;
        // The file's own bits refuse us, not a folder on the way or the file system.
        if (error == EACCES &&
            ::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
            failReadOnly(path);
        }
        failCreate(path, error);
    }
    // Through a symbolic link the file it names is written, not the link.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    const std::string target = real ? std::string(real.get()) : path;
    if (onlyInPlaceKeeps(target, st) ||
        replaceAtomically(target, path, &st, bytes) == Replaced::UseInPlace) {
        writeInPlace(path, bytes, false);
    }
}

bool PosixTextFiles::exists(const std::string& name) {
    struct stat st {};
    if (::stat(fullPath(name).c_str(), &st) == 0) return true;
    // Anything but a plain absence (a link to nothing included) counts as present, so that
    // nothing is replaced unseen.
    return errno != ENOENT && errno != ENOTDIR;
}

std::optional<keymap::FileStamp> PosixTextFiles::stampOf(const std::string& name) {
    struct stat st {};
    if (::stat(fullPath(name).c_str(), &st) != 0) return std::nullopt;
    keymap::FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs =
        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

std::unique_ptr<keymap::FolderLock> PosixTextFiles::lockFolder() {
    return lockFolderAt(folderOf(fullPath("itemindex.itm")));
}

}  // namespace dialdeck::hostlinux
