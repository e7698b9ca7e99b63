#include "host/linux/FolderLock.h"
#include "host/linux/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace dialdeck::hostlinux {
namespace {

constexpr const char* kLockName = ".itemindex.itm.lock";
constexpr const char* kAccessList = "system.posix_acl_access";

class HeldFolder : public keymap::FolderLock {
  public:
    HeldFolder(UniqueFd place, std::string name, UniqueFd file)
        : place_(std::move(place)), name_(std::move(name)), file_(std::move(file)) {}
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    // The name goes while the lock still holds: a Dialdeck that opened the file meanwhile gets
    // the lock only after that, and then finds the name gone or another file's.
    ~HeldFolder() override {
        struct stat held {};
        struct stat named {};
        if (::fstat(file_.get(), &held) == 0 &&
            ::fstatat(place_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            ::unlinkat(place_.get(), name_.c_str(), 0);
        }
    }

  private:
    UniqueFd place_;  // the folder the lock file is in
    std::string name_;
    UniqueFd file_;  // holds the flock
};

// The rights a lock file may give in a folder: to its owner, and to the folder's group and to
// everyone only where they may write the folder as well.
mode_t lockRights(const struct stat& place, gid_t fileGroup) {
    mode_t rights = S_IRUSR | S_IWUSR;
    if ((place.st_mode & S_IWGRP) != 0 && fileGroup == place.st_gid) rights |= S_IRGRP | S_IWGRP;
    if ((place.st_mode & S_IWOTH) != 0) rights |= S_IROTH | S_IWOTH;
    return rights;
}

// Whether a file at the lock's name is one that only those who may write the folder can open:
// a plain file with one name, owned by this user, root or the folder's owner (or by anyone where
// others may write the folder too), giving no more rights than lockRights.
bool isSoundLockFile(const struct stat& st, const struct stat& place) {
    const bool othersWrite = (place.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           (st.st_uid == ::geteuid() || st.st_uid == 0 || st.st_uid == place.st_uid ||
            othersWrite) &&
           (st.st_mode & 07777 & ~lockRights(place, st.st_gid)) == 0;
}

bool hasAccessList(int fd) {
    return ::fgetxattr(fd, kAccessList, nullptr, 0) >= 0;
}

// Gives a lock file of this user's own exactly the rights it may have.
void restrict(int fd, const struct stat& place, const struct stat& st) {
    if ((place.st_mode & S_IWGRP) != 0 && st.st_gid != place.st_gid) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), place.st_gid);
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    ::fchmod(fd, lockRights(place, now.st_gid));
    ::fremovexattr(fd, kAccessList);
}

// The names /proc/locks may give a file that `fd` (any descriptor on the same mount) reaches:
// "MAJOR:MINOR:INODE" with the device of the file system, which the mount table gives (on btrfs
// stat gives a subvolume's device instead), and with stat's device.
std::vector<std::string> lockIds(int fd, const struct stat& st) {
    std::vector<dev_t> devices = {st.st_dev};
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string key;
    std::string mountId;
    while (info >> key && key != "mnt_id:") info.ignore(1 << 16, '\n');
    if (key == "mnt_id:" && info >> mountId) {
        std::ifstream mounts("/proc/self/mountinfo");
        std::string line;
        while (std::getline(mounts, line)) {
            std::istringstream fields(line);
            std::string id, parent, device;
            unsigned major = 0;
            unsigned minor = 0;
            char colon = 0;
            if (fields >> id >> parent >> device && id == mountId &&
                std::istringstream(device) >> major >> colon >> minor) {
                devices.push_back(makedev(major, minor));
                break;
            }
        }
    }
    std::vector<std::string> ids;
    for (const dev_t device : devices) {
        char id[64];
        std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(device), minor(device),
                      static_cast<unsigned long long>(st.st_ino));
        ids.emplace_back(id);
    }
    return ids;
}

// The process that holds the exclusive flock of the file with one of `ids`, from /proc/locks;
// 0 when none does (or it is in another process namespace).
long flockHolder(const std::vector<std::string>& ids) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; waiting requests start "1: ->".
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> file)) continue;
        if (kind != "FLOCK" || access != "WRITE") continue;
        for (const std::string& id : ids) {
            if (file == id) return pid;
        }
    }
    return 0;
}

bool isRunning(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The holder of the lock file `fd`, where it is known: the number the file holds, when that
// process is running and holds the flock; 0 otherwise.
long namedHolder(int fd, const struct stat& st) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long written = std::strtol(text, &end, 10);
    if (end == text || *end != '\n') return 0;
    return written > 0 && flockHolder(lockIds(fd, st)) == written && isRunning(written) ? written
                                                                                        : 0;
}

struct Attempt {
    enum Kind { Held, Busy, Unusable } kind = Unusable;
    UniqueFd file;
    long holder = 0;  // for Busy: the holder's pid, 0 when unknown
};

// One try at the lock file `name` in the folder `place`.
Attempt lockFileIn(int place, const struct stat& placeStat, const char* name) {
    for (int round = 0; round < 10; ++round) {
        struct stat at {};
        UniqueFd file;
        if (::fstatat(place, name, &at, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return {};
            file = UniqueFd(::openat(place, name,
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                     S_IRUSR | S_IWUSR));
            if (!file.valid() && errno == EEXIST) continue;
        } else {
            // Nothing but a plain file is opened: no link, FIFO or device.
            if (!S_ISREG(at.st_mode)) return {};
            file = UniqueFd(
                ::openat(place, name, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
            if (!file.valid() && errno == ENOENT) continue;
        }
        struct stat st {};
        if (!file.valid() || ::fstat(file.get(), &st) != 0) return {};
        if (st.st_uid == ::geteuid() && S_ISREG(st.st_mode) && st.st_nlink == 1) {
            restrict(file.get(), placeStat, st);
            if (::fstat(file.get(), &st) != 0) return {};
        }
        if (!isSoundLockFile(st, placeStat) || hasAccessList(file.get())) return {};
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) return {};
            return {Attempt::Busy, {}, namedHolder(file.get(), st)};
        }
        // The file may have lost its name between the open and the flock.
        struct stat named {};
        if (::fstatat(place, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev ||
            named.st_ino != st.st_ino) {
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(file.get(), 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(file.get(), pid.data(), pid.size(), 0);
        }
        return {Attempt::Held, std::move(file), 0};
    }
    return {};
}

// Whether a sound lock file in the folder is held by someone, for a user who cannot open it.
bool heldByAnother(int place, const struct stat& placeStat) {
    struct stat st {};
    return ::fstatat(place, kLockName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           isSoundLockFile(st, placeStat) && flockHolder(lockIds(place, st)) != 0;
}

// A folder of this user's own for lock files: $XDG_RUNTIME_DIR/dialdeck, or /tmp/dialdeck-UID;
// one that is not a folder of this user's alone is not used.
UniqueFd ownPlace(struct stat& st) {
    std::vector<std::string> places;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        places.push_back(std::string(runtime) + "/dialdeck");
    places.push_back("/tmp/dialdeck-" + std::to_string(::geteuid()));
    for (const std::string& path : places) {
        ::mkdir(path.c_str(), S_IRWXU);
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.valid() && ::fstat(fd.get(), &st) == 0 && st.st_uid == ::geteuid() &&
            (st.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
            return fd;
        }
    }
    return {};
}

[[noreturn]] void refuse(const std::string& folder, long holder) {
    throw keymap::FolderInUse(keymap::folderInUseMessage(folder, holder));
}

}  // namespace

std::unique_ptr<keymap::FolderLock> lockFolderAt(const std::string& folder) {
    UniqueFd place(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat placeStat {};
    if (!place.valid() || ::fstat(place.get(), &placeStat) != 0) {
        return std::make_unique<keymap::FolderLock>();  // the folder is gone: nothing to hold
    }
    Attempt attempt = lockFileIn(place.get(), placeStat, kLockName);
    if (attempt.kind == Attempt::Busy) refuse(folder, attempt.holder);
    if (attempt.kind == Attempt::Held) {
        return std::make_unique<HeldFolder>(std::move(place), kLockName, std::move(attempt.file));
    }
    if (heldByAnother(place.get(), placeStat)) refuse(folder, 0);

    struct stat ownStat {};
    UniqueFd own = ownPlace(ownStat);
    if (!own.valid()) return std::make_unique<keymap::FolderLock>();
    char name[80];
    std::snprintf(name, sizeof name, "folder-%llx-%llx.lock",
                  static_cast<unsigned long long>(placeStat.st_dev),
                  static_cast<unsigned long long>(placeStat.st_ino));
    attempt = lockFileIn(own.get(), ownStat, name);
    if (attempt.kind == Attempt::Busy) refuse(folder, attempt.holder);
    if (attempt.kind == Attempt::Held) {
        return std::make_unique<HeldFolder>(std::move(own), name, std::move(attempt.file));
    }
    return std::make_unique<keymap::FolderLock>();
}

}  // namespace dialdeck::hostlinux
