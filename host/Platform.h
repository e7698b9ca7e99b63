#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "keymap/TextFiles.h"
#include "usb/Host.h"

namespace dialdeck::platform {

// What the programs take from the system they run on; one implementation per platform
// (host/linux/Platform.cpp, host/windows/Platform.cpp).

// The system's host, and how a program without an event loop waits for its notices.
struct SystemHost {
    std::unique_ptr<usb::Host> host;
    // Blocks until notices may be waiting or ms have passed; the caller then dispatches them.
    std::function<void(std::uint32_t ms)> waitForNotices;
};

SystemHost makeSystemHost();

// The text files of the current directory, taken at each operation.
std::unique_ptr<keymap::TextFiles> makeTextFiles();

}  // namespace dialdeck::platform
