#include "host/linux/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace dialdeck::hostlinux {
namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler takes no context: the pipe's write end is the one thing it must reach.
std::atomic<int> signalPipe{-1};

extern "C" void queueSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe holds requests enough already.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe.load(), &number, 1);
    errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    read_ = UniqueFd(fds[0]);
    write_ = UniqueFd(fds[1]);
    signalPipe.store(write_.get());
    struct sigaction action {};
    action.sa_handler = queueSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        // A signal ignored when the program starts (SIGHUP under nohup, SIGINT for a background
        // job of a shell without job control) was meant not to end it: it stays ignored.
        if (::sigaction(kSignals[i], nullptr, &old_[i]) != 0 || old_[i].sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(kSignals[i], &action, nullptr);
    }
}

EndSignals::~EndSignals() {
    if (!write_.valid()) return;
    for (int i = 0; i < 3; ++i) {
        if (old_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &old_[i], nullptr);
    }
    signalPipe.store(-1);
}

std::optional<platform::EndRequest> EndSignals::take() {
    unsigned char number = 0;
    if (!read_.valid() || ::read(read_.get(), &number, 1) != 1) return std::nullopt;
    const char* name = sigabbrev_np(number);
    return platform::EndRequest{std::string("SIG") + (name != nullptr ? name : "?"), 128 + number};
}

}  // namespace dialdeck::hostlinux
