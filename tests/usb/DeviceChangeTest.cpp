/*
 * Checks how a Windows device-change event and its notice are turned into an arrival, a removal or
 * nothing. Both the event and the device type decide: an arrival counts for a device interface but
 * not for a volume or a port.
 */
#include <gtest/gtest.h>

#include "usb/USBCtrls.h"

namespace dialdeck::usb {
namespace {

TEST(DecodeDeviceChange, OnlyInterfaceArrivalsAndCompletedRemovalsCount) {
    struct Case {
        std::uint32_t event;
        std::uint32_t deviceType;
        TDeviceChangeKind kind;
    };
    const std::vector<Case> cases = {
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, TDeviceChangeKind::dcArrival},
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, TDeviceChangeKind::dcRemove},
        {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, TDeviceChangeKind::dcNone},
        {DBT_DEVICEREMOVEPENDING, DBT_DEVTYP_DEVICEINTERFACE, TDeviceChangeKind::dcNone},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, TDeviceChangeKind::dcNone},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, TDeviceChangeKind::dcNone},
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_HANDLE, TDeviceChangeKind::dcNone},
    };
    for (const Case& c : cases) {
        DeviceNotice notice;
        notice.deviceType = c.deviceType;
        EXPECT_EQ(DecodeDeviceChange(c.event, &notice), c.kind)
            << std::hex << c.event << " type " << c.deviceType;
    }
    // The notice is read only for the two events that need it.
    EXPECT_EQ(DecodeDeviceChange(DBT_DEVICEARRIVAL, nullptr), TDeviceChangeKind::dcNone);
    // An event that is neither arrival nor completed removal gives dcNone, with or without a
    // notice.
    EXPECT_EQ(DecodeDeviceChange(0x0007, nullptr), TDeviceChangeKind::dcNone);
}

}  // namespace
}  // namespace dialdeck::usb
