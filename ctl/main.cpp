// dialdeckctl: Dialdeck's links from the command line (list, switch, press).

#include <poll.h>

#include <iostream>
#include <string>
#include <vector>

#include "ctl/Program.h"
#include "host/linux/LinuxHost.h"

namespace {

// Waits until the host's udev monitor has something to read, or the time is up.
void WaitForNotices(int fd, std::uint32_t ms) {
    pollfd watched{fd, POLLIN, 0};
    ::poll(&watched, fd >= 0 ? 1 : 0, static_cast<int>(ms));
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace dialdeck;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ctl::Main(
        args, {std::cout, std::cerr}, [](const ctl::Invocation& invocation, ctl::Console console) {
            hostlinux::LinuxHost host;
            const int fd = host.noticeFd();
            return ctl::RunOnHost(
                invocation, host, [fd](std::uint32_t ms) { WaitForNotices(fd, ms); }, console);
        });
}
