/*
 * Judges each present USB device of one vendor by its ids and description and words the result for
 * the user. Vendor and product ids are cut out as one text, which serves both to pick the vendor
 * and to match a device with its P2K interface. Each picked device gets one finding, and if there
 * is none, a single failure says so.
 */
#include "host/windows/SystemExamination.h"

#include <algorithm>
#include <string>

#include "usb/USBCtrls.h"

namespace dialdeck::hostwindows {

namespace {

using platform::Finding;
using Level = Finding::Level;

// "VID_22B8&PID_4902" of a device, from its hardware id ("USB\VID_22B8&PID_4902&REV_0001") or
// else its instance id ("USB\VID_22B8&PID_4902&MI_08\6&1A2B..."); "" when neither has one.
std::string vendorAndProduct(const DescribedInterface& described) {
    for (const std::string* text : {&described.hardwareId, &described.device.id}) {
        // Upper case makes the search and the later comparisons independent of how the system
        // spells the ids.
        const std::string upper = usb::upperAscii(*text);
        const auto at = upper.find("VID_");
        // 17 is the length of "VID_22B8&PID_4902". In "USB\VID_22B8&PID_4902&REV_0001" the match
        // is at 4, so at least 21 characters are needed; a shorter hardware id falls through to
        // the instance id.
        if (at != std::string::npos && upper.size() >= at + 17) return upper.substr(at, 17);
    }
    return {};
}

}  // namespace

std::vector<Finding> examineDevices(const std::vector<DescribedInterface>& usbDevices,
                                    const std::vector<DescribedInterface>& p2kInterfaces) {
    std::vector<Finding> findings;
    bool any = false;
    for (const auto& described : usbDevices) {
        const usb::PresentDevice& device = described.device;
        const std::string ids = vendorAndProduct(described);
        if (!ids.starts_with("VID_22B8&")) continue;
        any = true;
        const std::string name = device.description + " (" + device.id + ")";
        // Matches by ids alone, so with two phones of the same model one P2K interface marks both.
        // The ids are not empty here, so an interface without ids cannot match.
        const bool p2k =
            std::any_of(p2kInterfaces.begin(), p2kInterfaces.end(),
                        [&](const DescribedInterface& i) { return vendorAndProduct(i) == ids; });
        if (p2k) {
            findings.push_back({Level::Ok, name + ": in P2K mode, with the P2K interface of "
                                                  "Motorola's driver"});
        } else if (device.description.find("Motorola USB Modem") != std::string::npos) {
            findings.push_back({Level::Ok, name + ": in modem mode"});
        } else {
            findings.push_back(
                {Level::Fail,
                 name + ": present without the P2K interface: the phone maker's driver is "
                        "missing; install Motorola's driver package for its phones (\"Motorola "
                        "Driver Installation\" or \"Motorola Device Manager\" from Motorola's "
                        "support site), then plug the phone in again"});
        }
    }
    if (!any) {
        findings.push_back({Level::Fail,
                            "no Motorola device (USB vendor 22b8) is present: plug the phone in, "
                            "with a cable that carries data (not one for charging only)"});
    }
    return findings;
}

}  // namespace dialdeck::hostwindows
