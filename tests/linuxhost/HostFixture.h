#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Testbed.h"
#include "host/linux/LinuxHost.h"

namespace dialdeck::hostlinux::test {

// The three devices of every test, present before the host starts: a phone in P2K mode
// (its usbfs node answered by PhoneUsb), a phone in modem mode and a mouse (which is no phone).
class HostFixture : public ::testing::Test {
  protected:
    HostFixture() : phoneUsb(bed, "/dev/bus/usb/001/005") {
        bed.add(devices::p2kPhone(devices::kP2KPhone, 1, 5));
        bed.add(devices::modemPhone(devices::kModemPhone, 1, 6));
        bed.add(devices::modemTty(devices::kModemPhone, "ttyACM0", 0));
        bed.add(devices::mouse());
        host = std::make_unique<LinuxHost>();
    }

    Testbed bed;
    PhoneUsb phoneUsb;
    std::unique_ptr<LinuxHost> host;
};

}  // namespace dialdeck::hostlinux::test
