/*
 * Turns a USB interface address into its path text and back, and decides which sys paths belong to
 * a device's subtree. Parsing is strict about the shape of the text, because a refused text is
 * taken for a comm port path. The subtree test compares whole path components, and the erasing
 * loop relies on it.
 */
#include "host/linux/DevicePaths.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace dialdeck::hostlinux {
namespace {

constexpr std::string_view kPrefix = "usb:";

// One decimal field up to the next colon (or the end), at most `max`.
std::optional<unsigned> takeField(std::string_view& rest, unsigned max) {
    const auto colon = rest.find(':');
    const std::string_view field = rest.substr(0, colon);
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The number must fill its field: "8x" stops early and is refused, as are an empty field and
    // 256 against a limit of 255.
    if (field.empty() || ec != std::errc{} || ptr != field.data() + field.size() || value > max)
        return std::nullopt;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    return value;
}

}  // namespace

std::string formatUsbInterfacePath(const UsbInterfaceAddress& address) {
    char text[32];
    std::snprintf(text, sizeof text, "usb:%03u:%03u:%u", unsigned{address.bus},
                  unsigned{address.device}, unsigned{address.interface});
    return text;
}

std::optional<UsbInterfaceAddress> parseUsbInterfacePath(const std::string& path) {
    std::string_view rest = path;
    if (!rest.starts_with(kPrefix)) return std::nullopt;
    rest.remove_prefix(kPrefix.size());
    // Counted up front, because takeField drops a trailing colon: "usb:001:005:8:" would otherwise
    // pass.
    if (std::count(rest.begin(), rest.end(), ':') != 2) return std::nullopt;
    const auto bus = takeField(rest, 255);
    const auto device = takeField(rest, 255);
    const auto interface = takeField(rest, 255);
    if (!bus || !device || !interface || *bus == 0 || *device == 0) return std::nullopt;
    return UsbInterfaceAddress{static_cast<std::uint8_t>(*bus), static_cast<std::uint8_t>(*device),
                               static_cast<std::uint8_t>(*interface)};
}

// With root "/d/1-1", "/d/1-1/x" is below it but "/d/1-10" is not. An empty root matches nothing.
bool isAtOrBelow(const std::string& path, const std::string& root) {
    if (root.empty() || !path.starts_with(root)) return false;
    return path.size() == root.size() || path[root.size()] == '/' || root.back() == '/';
}

void eraseAtOrBelow(std::set<std::string>& paths, const std::string& root) {
    // A sibling such as "/d/1-1.2" sorts between "/d/1-1" and "/d/1-1/x", so a mismatch is stepped
    // over rather than ending the loop.
    for (auto it = paths.lower_bound(root); it != paths.end() && it->starts_with(root);) {
        it = isAtOrBelow(*it, root) ? paths.erase(it) : std::next(it);
    }
}

}  // namespace dialdeck::hostlinux
