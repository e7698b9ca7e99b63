/*
 * Hands out numbers for sys paths through two maps that mirror each other, so every change goes
 * through idFor or forget.
 */
#include "host/linux/DevInstTable.h"

#include <algorithm>

#include "host/linux/DevicePaths.h"

namespace dialdeck::hostlinux {

// The counter only moves forward, so a forgotten path gets a new number; after a wrap, 0 and
// numbers still held are skipped.
std::uint32_t DevInstTable::idFor(const std::string& sysPath) {
    if (const auto it = ids_.find(sysPath); it != ids_.end()) return it->second;
    while (next_ == 0 || paths_.contains(next_)) ++next_;
    const std::uint32_t id = next_++;
    ids_.emplace(sysPath, id);
    paths_.emplace(id, sysPath);
    return id;
}

std::optional<std::string> DevInstTable::sysPathOf(std::uint32_t devInst) const {
    if (const auto it = paths_.find(devInst); it != paths_.end()) return it->second;
    return std::nullopt;
}

// The number is read through the iterator, which the erase from ids_ invalidates, so that erase
// comes last.
void DevInstTable::forget(std::map<std::string, std::uint32_t>::iterator it) {
    paths_.erase(it->second);
    ids_.erase(it);
}

void DevInstTable::forgetAtOrBelow(const std::string& sysPath) {
    // Paths sharing a prefix are neighbours in the sorted map.
    for (auto it = ids_.lower_bound(sysPath); it != ids_.end() && it->first.starts_with(sysPath);) {
        auto next = std::next(it);
        if (isAtOrBelow(it->first, sysPath)) forget(it);
        it = next;
    }
}

void DevInstTable::retainOnly(const std::vector<std::string>& present) {
    for (auto it = ids_.begin(); it != ids_.end();) {
        auto next = std::next(it);
        if (std::find(present.begin(), present.end(), it->first) == present.end()) forget(it);
        it = next;
    }
}

}  // namespace dialdeck::hostlinux
