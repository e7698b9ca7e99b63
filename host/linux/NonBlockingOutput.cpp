/*
 * Writes bytes to a stream and reports how many were taken, 0 when there is no room now, or
 * nullopt once the stream has failed. The constructors pick the descriptor and its flags, which
 * write() then follows; gone_ is final, so later writes fail without a system call.
 */
#include "host/linux/NonBlockingOutput.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dialdeck::hostlinux {

NonBlockingOutput::NonBlockingOutput(int stream) : fd_(stream) {
    struct stat st {};
    if (::fstat(stream, &st) != 0) {
        gone_ = true;  // closed: nobody reads
        return;
    }
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return;
    waits_ = true;
    // Sockets must leave before the reopening: open() on a socket's /proc entry fails with ENXIO,
    // which below means a missing reader.
    if (S_ISSOCK(st.st_mode)) {
        socket_ = true;
        return;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(stream);
    own_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (own_.valid()) {
        fd_ = own_.get();
    } else if (errno == ENXIO) {
        gone_ = true;  // a FIFO without a reader
    } else {
        waits_ = false;  // no way around: written as it is
    }
}

// own_ is declared before fd_, so get() already sees the moved descriptor.
NonBlockingOutput::NonBlockingOutput(UniqueFd file) : own_(std::move(file)), fd_(own_.get()) {
    struct stat st {};
    waits_ = ::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
}

std::optional<std::size_t> NonBlockingOutput::write(std::string_view bytes) {
    if (gone_) return std::nullopt;
    for (;;) {
        const ssize_t n = socket_
                              ? ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                              : ::write(fd_, bytes.data(), bytes.size());
        // The count may be short: 40 of 100 bytes leaves 60 for the caller to send again.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        gone_ = true;  // EPIPE, a terminal hung up (EIO), a full disk...
        return std::nullopt;
    }
}

}  // namespace dialdeck::hostlinux
