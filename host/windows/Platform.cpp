#include "host/Platform.h"

#include "host/windows/WindowsHost.h"

namespace dialdeck::platform {

SystemHost MakeSystemHost() {
    auto host = std::make_unique<hostwindows::WindowsHost>();
    const hostwindows::WindowsHost* raw = host.get();
    return {std::move(host), [raw](std::uint32_t ms) { raw->waitForNotices(ms); }};
}

}  // namespace dialdeck::platform
