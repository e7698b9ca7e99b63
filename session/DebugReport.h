#pragma once

#include <functional>
#include <string_view>

#include "link/DeviceItem.h"

namespace dialdeck::session {

// The names of the two links in a report, as `dialdeckctl list` names the kinds of device.
inline constexpr std::string_view kP2KLink = "p2k";
inline constexpr std::string_view kATLink = "modem";

// One debug report of an item of either link, as a front end sees it. The views are valid
// during the call only.
struct DebugReport {
    std::string_view link;        // kP2KLink or kATLink
    std::string_view devicePath;  // the item's device; empty when the item has none yet
    std::string_view text;        // the item's fixed text: "Open Phone", "Key Down Failed", ...
    link::TDebugType type = link::TDebugType::dtInformation;
    bool subError = false;  // the report of an inner step of another reported operation
};

// Where the reports of every item go; an empty sink leaves the links' OnDebug unassigned, so
// that the reports reach no handler.
using DebugSink = std::function<void(const DebugReport&)>;

}  // namespace dialdeck::session
