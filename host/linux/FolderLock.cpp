#include "host/linux/FolderLock.h"
#include "host/linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace dialdeck::hostlinux {
namespace {

class HeldFolder : public keymap::FolderLock {
  public:
    HeldFolder(UniqueFd folder, UniqueFd name)
        : folder_(std::move(folder)), name_(std::move(name)) {}

  private:
    UniqueFd folder_;  // holds the flock, where the folder could be opened
    UniqueFd name_;    // the bound abstract socket, where sockets work
};

// The process that holds a flock on the file (dev, ino), from /proc/locks; 0 when not found.
long flockHolder(const struct stat& st) {
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; waiting requests start "1: ->".
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> file)) continue;
        if (kind == "FLOCK" && file == id) return pid;
    }
    return 0;
}

// The abstract socket's name for a folder: one per device and inode, for every user of the
// machine.
sockaddr_un socketName(const struct stat& st, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int n = std::snprintf(
        address.sun_path + 1, sizeof address.sun_path - 1, "dialdeck-folder-%llx-%llx",
        static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

// The holder of the abstract socket, asked through a connection; 0 when it cannot be known.
// The holder never accepts, so every refused start leaves a connection in its queue: once the
// queue is full a blocking connect would wait for ever.
long socketHolder(const sockaddr_un& address, socklen_t length) {
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!probe.valid() ||
        ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        return 0;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return 0;
    return peer.pid;
}

// Binds the folder's abstract socket: the socket, or nothing where the system has no such
// sockets. Throws FolderInUse when another process has it.
UniqueFd bindFolderName(const std::string& folder, const struct stat& st) {
    socklen_t length = 0;
    const sockaddr_un address = socketName(st, length);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return {};
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno != EADDRINUSE) return {};
        throw keymap::FolderInUse(
            keymap::folderInUseMessage(folder, socketHolder(address, length)));
    }
    ::listen(fd.get(), 4);  // lets a second Dialdeck ask for the holder's pid
    return fd;
}

}  // namespace

std::unique_ptr<keymap::FolderLock> lockFolderAt(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (fd.valid() ? ::fstat(fd.get(), &st) != 0 : ::stat(folder.c_str(), &st) != 0) {
        return std::make_unique<keymap::FolderLock>();  // the folder is gone: nothing to hold
    }
    // Both, always: the flock holds across network namespaces and machines that share the
    // file system, the socket for a Dialdeck that may search the folder but not read it, or
    // on a file system without flock. The flock first: its holder is known without asking it.
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw keymap::FolderInUse(keymap::folderInUseMessage(folder, flockHolder(st)));
        fd.reset();  // ENOLCK, EOPNOTSUPP...: the socket alone holds it
    }
    UniqueFd name = bindFolderName(folder, st);
    return std::make_unique<HeldFolder>(std::move(fd), std::move(name));
}

}  // namespace dialdeck::hostlinux
