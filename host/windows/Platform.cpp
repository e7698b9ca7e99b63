#include "host/Platform.h"

#include "host/windows/ConsoleEnd.h"
#include "host/windows/Guids.h"
#include "host/windows/SetupApiDevices.h"
#include "host/windows/SystemExamination.h"
#include "host/windows/Win32TextFiles.h"
#include "host/windows/WindowsHost.h"

namespace dialdeck::platform {

SystemHost makeSystemHost() {
    auto host = std::make_unique<hostwindows::WindowsHost>();
    const hostwindows::WindowsHost* raw = host.get();
    return {std::move(host), [raw](std::uint32_t ms) { raw->waitForNotices(ms); }};
}

std::unique_ptr<keymap::TextFiles> makeTextFiles() {
    return std::make_unique<hostwindows::Win32TextFiles>();
}

std::vector<Finding> examineSystem() {
    std::vector<Finding> findings = hostwindows::examineDevices(
        hostwindows::describedInterfaces(hostwindows::GUID_DEVINTERFACE_USB_DEVICE),
        hostwindows::describedInterfaces(hostwindows::kP2KCommandInterfaceClass));
    hostwindows::Win32TextFiles files;
    findings.push_back(folderFinding(files));
    return findings;
}

std::unique_ptr<EndRequests> watchEndRequests(std::function<void()> announce) {
    return std::make_unique<hostwindows::ConsoleEnd>(std::move(announce));
}

std::unique_ptr<NonBlockingOutput> openNonBlockingOutput(int stream) {
    return std::make_unique<hostwindows::ConsoleOutput>(stream);
}

void ignoreBrokenPipeSignal() {
    // Windows has no such signal: a write to a pipe without a reader fails by itself.
}

}  // namespace dialdeck::platform
