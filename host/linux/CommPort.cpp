/*
 * Drives a serial port through a Linux tty, with write time-outs counted in user space. Opening
 * locks the port and switches it to raw mode, and a CommPort exists only if both worked. Time-outs
 * set later are merely stored in the object, and each write turns them into one deadline for the
 * whole buffer. The descriptor is non-blocking, so a write waits in poll, where that deadline can
 * end it.
 */
#include "host/linux/CommPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace dialdeck::hostlinux {
namespace {

struct SpeedEntry {
    speed_t code;
    std::uint32_t bitsPerSecond;
};

// A speed_t code need not equal its rate in bits per second, hence the table.
constexpr SpeedEntry kSpeeds[] = {
    {B0, 0},
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
    {B1000000, 1000000},
    {B1152000, 1152000},
    {B1500000, 1500000},
    {B2000000, 2000000},
    {B2500000, 2500000},
    {B3000000, 3000000},
    {B3500000, 3500000},
    {B4000000, 4000000},
};

}  // namespace

// The lock comes before any settings change, so a refused open leaves the holder's line settings
// alone.
std::optional<CommPort> CommPort::open(const std::string& path) {
    UniqueFd fd{::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
    if (!fd.valid()) return std::nullopt;
    // One writer per port: a second Dialdeck item (or any other flock user) is refused.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    termios settings{};
    if (::tcgetattr(fd.get(), &settings) != 0) return std::nullopt;
    // Keeps other openers off the tty itself; not every tty supports it.
    ::ioctl(fd.get(), TIOCEXCL);
    ::cfmakeraw(&settings);
    // CLOCAL ignores the modem control lines, so a missing carrier does not matter; CREAD enables
    // the receiver.
    settings.c_cflag |= CLOCAL | CREAD;
    if (::tcsetattr(fd.get(), TCSANOW, &settings) != 0) {
        ::ioctl(fd.get(), TIOCNXCL);
        return std::nullopt;
    }
    return CommPort(std::move(fd));
}

// Exclusive mode belongs to the tty, not the descriptor, so it is cleared while fd_ is still open.
CommPort::~CommPort() {
    if (fd_.valid()) ::ioctl(fd_.get(), TIOCNXCL);
}

bool CommPort::answers() const {
    termios settings{};
    return fd_.valid() && ::tcgetattr(fd_.get(), &settings) == 0;
}

// A rate of 0 (B0) is a valid answer; nothing means a failed query or an unlisted speed.
std::optional<std::uint32_t> CommPort::baudRate() const {
    termios settings{};
    if (!fd_.valid() || ::tcgetattr(fd_.get(), &settings) != 0) return std::nullopt;
    const speed_t speed = ::cfgetospeed(&settings);
    for (const auto& entry : kSpeeds) {
        if (entry.code == speed) return entry.bitsPerSecond;
    }
    return std::nullopt;
}

std::optional<usb::CommTimeouts> CommPort::timeouts() const {
    if (!answers()) return std::nullopt;
    return timeouts_;
}

bool CommPort::setTimeouts(const usb::CommTimeouts& timeouts) {
    if (!answers()) return false;
    timeouts_ = timeouts;
    return true;
}

usb::WriteResult CommPort::write(std::span<const std::uint8_t> bytes) {
    using Clock = std::chrono::steady_clock;
    // With multiplier 2, constant 50 and 10 bytes the limit is 70 ms; the 64-bit product cannot
    // overflow for such buffers.
    std::uint64_t limitMs = std::uint64_t{timeouts_.writeTotalTimeoutMultiplier} * bytes.size() +
                            timeouts_.writeTotalTimeoutConstant;
    if (limitMs == 0) limitMs = kUnboundedWriteLimitMs;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);

    usb::WriteResult result{false, 0};
    if (!fd_.valid()) return result;
    while (result.written < bytes.size()) {
        const auto rest = bytes.subspan(result.written);
        const ssize_t n = ::write(fd_.get(), rest.data(), rest.size());
        if (n > 0) {
            result.written += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return result;
        // The port's buffer is full: wait for room until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // The remainder is rounded up, so 0.3 ms still polls for 1 ms. At the deadline, 4 of 10
        // bytes written counts as ok, 0 of 10 as failure.
        if (left.count() <= 0) {
            result.ok = result.written > 0;  // a short write, as a comm time-out ends one
            return result;
        }
        pollfd waiting{fd_.get(), POLLOUT, 0};
        const int ready =
            ::poll(&waiting, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        // A poll that timed out or was interrupted goes round again: one more write attempt, then
        // the deadline check.
        if (ready < 0 && errno != EINTR) return result;
        if (ready > 0 && (waiting.revents & POLLOUT) == 0) return result;  // hung up or failed
    }
    result.ok = true;
    return result;
}

}  // namespace dialdeck::hostlinux
