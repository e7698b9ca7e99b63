#include "host/linux/PosixTextFiles.h"
#include "host/linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace dialdeck::hostlinux {
namespace {

// The system's text for an error, without trailing blanks, line breaks and full stops.
std::string errorText(int error) {
    std::string text = std::strerror(error);
    while (!text.empty() && std::strchr(" \t\r\n.", text.back()) != nullptr) text.pop_back();
    return text;
}

[[noreturn]] void fail(const char* what, const std::string& path, int error) {
    throw keymap::FileError(std::string(what) + " \"" + path + "\". " + errorText(error));
}

[[noreturn]] void failOpen(const std::string& path, int error) {
    fail("Cannot open file", path, error);
}

[[noreturn]] void failCreate(const std::string& path, int error) {
    fail("Cannot create file", path, error);
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// A new file beside the target; removed again unless committed.
class TempFile {
  public:
    TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        fd_.close();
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

std::unique_ptr<TempFile> createTempBeside(const std::string& target,
                                           const std::string& shownPath) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        std::string path = folder + "/." + base + suffix;
        // 0666 lets the umask decide for a new file; an old file's bits are copied later.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return std::make_unique<TempFile>(std::move(path), fd);
        if (errno != EEXIST) failCreate(shownPath, errno);
    }
    failCreate(shownPath, EEXIST);
}

void writeAll(int fd, const std::string& bytes, const std::string& shownPath) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failCreate(shownPath, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// The folder's entry for the rename reaches the disk too; some file systems cannot sync a
// folder, and the file itself is in place by then, so this is best effort.
void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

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
    if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            failOpen(path, errno);
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

void PosixTextFiles::writeWhole(const std::string& name, const std::string& bytes) {
    const std::string path = fullPath(name);
    std::string target = path;
    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed) {
        if (S_ISDIR(old.st_mode)) failCreate(path, EISDIR);
        // A file without any write bit counts as read-only even for root, who could write it.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) failCreate(path, EACCES);
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) failCreate(path, errno);
        // Through a symbolic link the file it names is replaced, not the link.
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                               &std::free);
        if (real) target = real.get();
    } else if (errno != ENOENT) {
        failCreate(path, errno);
    }

    const std::unique_ptr<TempFile> temp = createTempBeside(target, path);
    const int fd = temp->fd().get();
    writeAll(fd, bytes, path);
    if (existed) {
        // Ownership only as far as we may give it; the permission bits must match.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) failCreate(path, errno);
    }
    if (::fsync(fd) != 0) failCreate(path, errno);
    if (temp->fd().close() != 0) failCreate(path, errno);
    if (::rename(temp->path().c_str(), target.c_str()) != 0) failCreate(path, errno);
    temp->commit();
    syncFolderOf(target);
}

bool PosixTextFiles::exists(const std::string& name) {
    struct stat st {};
    if (::stat(fullPath(name).c_str(), &st) == 0) return true;
    // Anything but a plain absence counts as present, so that nothing is replaced unseen.
    return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace dialdeck::hostlinux
