#include "host/Platform.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/linux/EndSignals.h"
#include "host/linux/LinuxHost.h"
#include "host/linux/NonBlockingOutput.h"
#include "host/linux/PosixTextFiles.h"
#include "host/linux/SystemExamination.h"

namespace dialdeck::platform {

SystemHost makeSystemHost() {
    auto host = std::make_unique<hostlinux::LinuxHost>();
    const hostlinux::LinuxHost* raw = host.get();
    return {std::move(host), [raw](std::uint32_t ms) { raw->waitForNotices(ms); }};
}

std::unique_ptr<keymap::TextFiles> makeTextFiles() {
    // A file size limit must fail a save as a write error, not kill the program mid-save.
    hostlinux::ignoreFileSizeSignal();
    return std::make_unique<hostlinux::PosixTextFiles>();
}

std::vector<Finding> examineSystem() {
    std::vector<Finding> findings = hostlinux::examineDevices(hostlinux::systemPlaces());
    hostlinux::PosixTextFiles files;
    findings.push_back(folderFinding(files));
    return findings;
}

std::unique_ptr<EndRequests> watchEndRequests(std::function<void()> /*announce*/) {
    return std::make_unique<hostlinux::EndSignals>();
}

std::unique_ptr<NonBlockingOutput> openNonBlockingOutput(int stream) {
    return std::make_unique<hostlinux::NonBlockingOutput>(stream);
}

std::unique_ptr<NonBlockingOutput> openLogFile(const std::string& path, std::string& error) {
    // O_APPEND: every line lands at the end, also beside another writer; no O_TRUNC, no
    // replace. 0666 leaves the mode to the user's umask.
    hostlinux::UniqueFd fd(::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        error = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<hostlinux::NonBlockingOutput>(std::move(fd));
}

std::vector<std::string> commandLineArguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::unique_ptr<ConsoleText> showUtf8OnConsole(std::ostream& /*stream*/, int /*which*/) {
    return nullptr;  // a terminal takes the bytes as they are
}

void ignoreBrokenPipeSignal() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace dialdeck::platform
