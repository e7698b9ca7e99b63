/*
 * Checks whether a phone can be worked and prints what it found. Findings about the system come
 * first, then one for each phone in P2K mode and each modem, and all are printed together at the
 * end. The exit code depends only on whether some phone opened: a failed system finding is shown
 * but does not change it.
 */
#include "ctl/Doctor.h"

namespace dialdeck::ctl {

namespace {

using platform::Finding;
using Level = Finding::Level;

}  // namespace

std::string findingLine(const Finding& finding) {
    const char* word = finding.level == Level::Ok     ? "ok  "
                       : finding.level == Level::Warn ? "warn"
                                                      : "fail";
    // Ids and paths are put into the texts raw and escaped once, here.
    return std::string(word) + ' ' + escaped(finding.text);
}

int doctor(session::PhoneSession& session, const std::vector<Finding>& systemFindings,
           Console console) {
    std::vector<Finding> findings = systemFindings;
    p2k::TMotoP2KMode& phones = session.phones();
    at::TMotoATMode& modems = session.modems();
    bool ready = false;
    // Every phone in P2K mode, not only the one in use: the user learns which of them work.
    for (int i = 0; i < phones.DeviseList().Count(); ++i) {
        p2k::TMotoP2KModemItem* phone = phones.DeviseList().GetItem(i);
        const usb::TUSBDevise& info = phone->ModemInfo();
        // This really opens the phone, and nothing here closes it again.
        if (phone->Open()) {
            ready = true;
            findings.push_back({Level::Ok, "phone " + info.Id + " (" + info.DevicePath +
                                               ") is open and ready to take keys"});
        } else {
            findings.push_back({Level::Fail, "phone " + info.Id + " (" + info.DevicePath +
                                                 ") is in P2K mode but does not open"});
        }
    }
    const int modemCount = modems.DeviseList().Count();
    for (int i = 0; i < modemCount; ++i) {
        const usb::TUSBDevise& info = modems.DeviseList().GetItem(i)->ModemInfo();
        // Needs the phone loop to have finished: a modem is only a warning while no phone is
        // ready, and is fine beside one that is.
        findings.push_back({ready ? Level::Ok : Level::Warn,
                            "phone " + info.Id + " (" + info.DevicePath +
                                ") is in modem mode: 'dialdeckctl switch' or Dialdeck's window "
                                "switches it to P2K mode"});
    }
    if (phones.DeviseList().Count() == 0 && modemCount == 0) {
        findings.push_back({Level::Fail, "no phone found, in P2K mode or as a modem"});
    }
    for (const Finding& finding : findings) console.out << findingLine(finding) << '\n';
    return ready ? kExitOk : kExitFailure;
}

}  // namespace dialdeck::ctl
