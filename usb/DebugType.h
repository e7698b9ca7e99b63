#pragma once

namespace dialdeck::usb {

// How a link item's operation ended, as its debug event reports it. Shared by the P2K and
// the AT link, which both depend on this layer only.
enum class TDebugType {
    dtInformation = 0,
    dtError = 1,
};

}  // namespace dialdeck::usb
