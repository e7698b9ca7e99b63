#include "host/linux/PosixTextFiles.h"
#include "host/linux/FolderLock.h"
#include "host/linux/UniqueFd.h"
#include "keymap/FileSystem.h"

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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace dialdeck::hostlinux {
namespace {

// How long a write to a FIFO or a device may wait for its reader to take the bytes.
constexpr std::chrono::milliseconds kDeviceWriteLimit{5000};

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

[[noreturn]] void fail(int error,
                       keymap::SystemError::Kind kind = keymap::SystemError::Kind::Failed) {
    throw keymap::SystemError(std::strerror(error), kind);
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

// A file opened without blocking: a FIFO or a device may take its bytes slowly, within a time
// limit, and a FIFO without a writer reads as empty.
class PosixFile : public keymap::OpenFile {
  public:
    explicit PosixFile(UniqueFd fd) : fd_(std::move(fd)) {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) fail(errno);
        regular_ = S_ISREG(st.st_mode);
        folder_ = S_ISDIR(st.st_mode);
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    int fd() const { return fd_.get(); }
    bool folder() const { return folder_; }

    bool onDisk() const override { return regular_; }
    std::uint64_t size() override { return size_; }

    std::size_t read(char* into, std::size_t count) override {
        for (;;) {
            const ssize_t n = ::read(fd_.get(), into, count);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) fail(errno);
        }
    }

    void reserve(std::uint64_t size) override {
        // The limit holds for every byte written, also over old ones.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            size > limit.rlim_cur) {
            fail(EFBIG);
        }
        if (size > 0 && ::fallocate(fd_.get(), 0, 0, static_cast<off_t>(size)) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS) {
            fail(errno);
        }
    }

    void write(std::string_view bytes) override {
        if (regular_) {
            writeAll(bytes);
        } else {
            const NoBrokenPipeSignal noSignal;
            writeAll(bytes);
        }
    }

    void setLength(std::uint64_t size) override {
        if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) fail(errno);
    }

    void flush() override {
        if (::fsync(fd_.get()) != 0) fail(errno);
    }

    void close() override {
        if (fd_.close() != 0) fail(errno);
    }

  private:
    void writeAll(std::string_view bytes) {
        const auto deadline = std::chrono::steady_clock::now() + kDeviceWriteLimit;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
            if (n >= 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN) fail(errno);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{fd_.get(), POLLOUT, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) == 0) {
                fail(ETIMEDOUT);
            }
        }
    }

    UniqueFd fd_;
    bool regular_ = false;
    bool folder_ = false;
    std::uint64_t size_ = 0;
};

// The inode flags (chattr) of an open file; 0 where the file system has none.
unsigned inodeFlags(int fd) {
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? static_cast<unsigned>(flags) : 0U;
}

// Gives `fd` the extended attributes of the file at `oldPath`; false where it cannot have all.
bool copyExtendedAttributes(const std::string& oldPath, int fd) {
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

// The operations of a save on POSIX files, with the errors as errno tells them.
class PosixFileSystem : public keymap::FileSystem {
  public:
    keymap::FileEntry examine(const std::string& path) override {
        using Kind = keymap::FileEntry::Kind;
        keymap::FileEntry entry;
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) {
            if (errno != ENOENT) fail(errno);
            return entry;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) fail(errno);
            entry.kind = Kind::LinkToNothing;
            return entry;
        }
        if (S_ISDIR(st.st_mode)) {
            entry.kind = Kind::Folder;
            entry.refusal = std::strerror(EISDIR);
            return entry;
        }
        if (!S_ISREG(st.st_mode)) {
            entry.kind = Kind::Device;
            return entry;
        }
        entry.kind = Kind::File;
        // A file without any write bit counts as read-only even for root, who could write it.
        entry.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (!entry.readOnly && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            const int error = errno;
            // The file's own bits refuse us, not a folder on the way or the file system.
            const bool ownBits = error == EACCES && ::faccessat(AT_FDCWD, folderOf(path).c_str(),
                                                                W_OK | X_OK, AT_EACCESS) == 0;
            entry.refusal = ownBits ? std::string(keymap::kFileIsReadOnly) : std::strerror(error);
        }
        // Through a symbolic link the file it names is written, not the link.
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                               &std::free);
        entry.target = real ? std::string(real.get()) : path;
        entry.names = static_cast<std::uint64_t>(st.st_nlink);
        entry.keptOnlyInPlace =
            (st.st_mode & (S_ISUID | S_ISGID)) != 0 ||
            ::getxattr(entry.target.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
        entry.permissions = st.st_mode & 0777;
        return entry;
    }

    std::unique_ptr<keymap::OpenFile> openForReading(const std::string& path) override {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!fd.valid()) fail(errno);
        auto file = std::make_unique<PosixFile>(std::move(fd));
        if (file->folder()) fail(EISDIR);
        return file;
    }

    std::unique_ptr<keymap::OpenFile> openForWriting(const std::string& path,
                                                     bool create) override {
        UniqueFd fd(::open(path.c_str(),
                           O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0),
                           0666));
        if (!fd.valid()) fail(errno);
        return std::make_unique<PosixFile>(std::move(fd));
    }

    std::unique_ptr<keymap::OpenFile> createNew(const std::string& path,
                                                std::uint32_t permissions) override {
        // The umask may take bits away; the exact ones come with the old file's attributes.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                           static_cast<mode_t>(permissions)));
        if (!fd.valid()) {
            const int error = errno;
            using Kind = keymap::SystemError::Kind;
            fail(error, error == EEXIST                     ? Kind::Exists
                        : error == EACCES || error == EPERM ? Kind::Refused
                                                            : Kind::Failed);
        }
        // Held while it lives, so that another save does not take it for a leftover.
        ::flock(fd.get(), LOCK_EX);
        return std::make_unique<PosixFile>(std::move(fd));
    }

    bool takeAttributesOf(const std::string& path, keymap::OpenFile& file) override {
        const int fd = static_cast<PosixFile&>(file).fd();
        struct stat old {};
        {
            UniqueFd oldFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            // A file we cannot read keeps its flags to itself; the in-place write keeps them.
            if (!oldFd.valid() || ::fstat(oldFd.get(), &old) != 0) return false;
            if ((inodeFlags(oldFd.get()) & ~inodeFlags(fd)) != 0) return false;
        }
        if (!copyExtendedAttributes(path, fd)) return false;
        struct stat made {};
        if (::fstat(fd, &made) != 0) fail(errno);
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            return false;
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) fail(errno);
        return true;
    }

    void replace(const std::string& from, const std::string& to, bool /*replacing*/) override {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int error = errno;
            // A bind-mounted file, a sticky folder, another file system under the name.
            const bool refused =
                error == EBUSY || error == EXDEV || error == EPERM || error == EACCES;
            fail(error,
                 refused ? keymap::SystemError::Kind::Refused : keymap::SystemError::Kind::Failed);
        }
        // The folder's entry reaches the disk too; some file systems cannot sync a folder, and
        // the file itself is in place by then, so this is best effort.
        UniqueFd folder(::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid()) ::fsync(folder.get());
    }

    void remove(const std::string& path) noexcept override { ::unlink(path.c_str()); }

    void removeLeftover(const std::string& path) override {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        // A save still writing it holds its lock.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    }

    std::vector<std::string> namesBeside(const std::string& path, std::string_view prefix,
                                         std::string_view suffix) override {
        struct CloseDir {
            void operator()(DIR* dir) const { ::closedir(dir); }
        };
        std::vector<std::string> names;
        const std::unique_ptr<DIR, CloseDir> dir(::opendir(folderOf(path).c_str()));
        if (!dir) return names;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name.starts_with(prefix) && name.ends_with(suffix)) names.emplace_back(name);
        }
        return names;
    }

    std::string nameOf(const std::string& path) const override { return baseOf(path); }

    std::string beside(const std::string& path, const std::string& name) const override {
        return joinPath(folderOf(path), name);
    }
};

}  // namespace

void ignoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

PosixTextFiles::PosixTextFiles(std::string directory) : directory_(std::move(directory)) {}

std::string PosixTextFiles::folder() const {
    std::string folder = directory_;
    if (folder.empty() || folder.front() != '/') {
        folder = folder.empty() ? currentDirectory() : joinPath(currentDirectory(), folder);
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string PosixTextFiles::fullPath(const std::string& name) const {
    if (!name.empty() && name.front() == '/') return name;
    return joinPath(folder(), name);
}

std::string PosixTextFiles::readWhole(const std::string& name) {
    PosixFileSystem files;
    return keymap::readFile(files, fullPath(name));
}

void PosixTextFiles::writeWhole(const std::string& name, const std::string& bytes) {
    PosixFileSystem files;
    keymap::saveFile(files, fullPath(name), bytes);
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
    return lockFolderAt(folder());
}

}  // namespace dialdeck::hostlinux
