#pragma once

#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "FileBytes.h"

namespace dialdeck::keymap::testing {

// What a child process reported, and how it ended.
struct ChildOutcome {
    int exitCode = -1;  // -1: killed by a signal
    std::string report;
};

// Runs `body` in a child process (for what must not touch this one: a user id, a mount, a
// signal) and gives back what it returned. The body may end the child with _exit itself.
inline ChildOutcome inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& e) {
            report = std::string("exception: ") + e.what();
        }
        [[maybe_unused]] const ssize_t n = ::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) outcome.report.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// The exit code of a child that could not become the user it needed to be.
inline constexpr int kCannotSwitchUser = 2;

// Becomes nobody, when root; anyone else is unprivileged already. Ends the child otherwise.
inline void becomeNobody() {
    if (::geteuid() != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(kCannotSwitchUser);
}

// While it lives, this thread is held to the permission bits of files and folders even as root
// (it drops the capabilities that override them), so that root can meet a read-only folder or
// an unreadable file as any user does. Does nothing for anyone else.
class WithoutFileRights {
  public:
    WithoutFileRights() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileRights() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileRights(const WithoutFileRights&) = delete;
    WithoutFileRights& operator=(const WithoutFileRights&) = delete;

    // Whether this thread is now held to the permission bits.
    bool holds() const { return dropped_ || ::geteuid() != 0; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

}  // namespace dialdeck::keymap::testing
