#include "host/Platform.h"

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

}  // namespace dialdeck::platform
