#pragma once

#include <cstdint>
#include <vector>

#include "host/linux/DeviceRecord.h"

namespace dialdeck::hostlinux {

struct Notice {
    std::uint32_t event = 0;  // DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE
    DeviceRecord record;

    friend bool operator==(const Notice&, const Notice&) = default;
};

// Turns successive looks at the present records into arrival and removal notices: every
// record is announced once when it appears and once when it goes, whatever order and number
// of kernel events led there.
class NoticeTracker {
  public:
    // The records present now, announced to nobody (they were there before anyone listened).
    void reset(std::vector<DeviceRecord> present);
    // Removals first (in the order the records were announced), then arrivals (in `present`
    // order).
    std::vector<Notice> update(const std::vector<DeviceRecord>& present);

  private:
    std::vector<DeviceRecord> announced_;
};

}  // namespace dialdeck::hostlinux
