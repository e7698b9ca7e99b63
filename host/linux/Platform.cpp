#include "host/Platform.h"

#include <csignal>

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

void ignoreBrokenPipeSignal() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace dialdeck::platform
