/*
 * Compares the records present now with the list remembered from the last call and returns the
 * differences as notices.
 */
#include "host/linux/NoticeTracker.h"

#include <algorithm>

namespace dialdeck::hostlinux {
namespace {

bool contains(const std::vector<DeviceRecord>& records, const DeviceRecord& record) {
    return std::find(records.begin(), records.end(), record) != records.end();
}

}  // namespace

void NoticeTracker::reset(std::vector<DeviceRecord> present) {
    announced_ = std::move(present);
}

// With A and B announced and B and C present, this gives A's removal, then C's arrival.
std::vector<Notice> NoticeTracker::update(const std::vector<DeviceRecord>& present) {
    std::vector<Notice> notices;
    for (const auto& record : announced_) {
        if (!contains(present, record))
            notices.push_back({usb::TDeviceChangeKind::dcRemove, record});
    }
    for (const auto& record : present) {
        if (!contains(announced_, record))
            notices.push_back({usb::TDeviceChangeKind::dcArrival, record});
    }
    // Replaced only after both loops, which need the old list.
    announced_ = present;
    return notices;
}

}  // namespace dialdeck::hostlinux
