#pragma once

#include <vector>

#include "host/linux/DeviceRecord.h"
#include "usb/Host.h"

namespace dialdeck::hostlinux {

struct Notice {
    usb::TDeviceChangeKind change = usb::TDeviceChangeKind::dcNone;  // dcArrival or dcRemove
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
