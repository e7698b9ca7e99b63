#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "host/Platform.h"

namespace dialdeck::hostlinux {

// Where the examination looks and for whom, so that a test can point it at folders of its own
// and ask for an ordinary user while it runs as root.
struct ExaminationPlaces {
    std::string procRoot = "/proc";
    // The folders udev reads its rules from, and those where an install of Dialdeck may have
    // put the rule without udev ever reading it (a prefix such as ~/.local or /opt/dialdeck).
    std::vector<std::string> ruleFolders;
    std::vector<std::string> unreadRuleFolders;
    // logind's state file of each user, by uid: it names the seats where the user is active.
    std::string loginUsers = "/run/systemd/users";
    uid_t uid = 0;
    std::vector<gid_t> groups;  // the primary group first
    // This process, whose own open files hold nothing.
    pid_t self = 0;
};

// The places of this system and this process's user.
ExaminationPlaces systemPlaces();

// The Motorola devices (vendor 22b8) on the bus, each with its mode (P2K: interface 8; modem:
// its tty; neither), whether this user may open the node Dialdeck opens and, when not, why (no
// rule, a rule where udev does not read it, not at the seat, the node's mode and access list);
// a kernel driver on interface 8; another program holding the modem's tty; ModemManager and the
// rule's ignore flag.
std::vector<platform::Finding> examineDevices(const ExaminationPlaces& places);

}  // namespace dialdeck::hostlinux
