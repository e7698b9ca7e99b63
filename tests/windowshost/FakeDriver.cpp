// Plays the phone maker's driver in the wine prefix for ctl_switch_test.py:
//   modem        a phone in modem mode appears (its path is printed); with "notify", with the
//                notice the system sends
//   p2k <path>   the modem at <path> goes and the phone's P2K interface comes, each with the
//                notice the system sends (the new path is printed)
//   clean        every device it made goes

#include <cstdio>
#include <string>

#include "DriverSide.h"
#include "host/windows/Guids.h"

int main(int argc, char* argv[]) {
    using namespace dialdeck;
    using namespace dialdeck::hostwindows;
    using namespace dialdeck::hostwindows::test;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "modem") {
        const char ids[] = "USB\\VID_22B8&PID_3802\0";
        const auto path = RegisterInterface(GUID_DEVINTERFACE_USB_DEVICE, "Motorola USB Modem",
                                            std::string(ids, sizeof ids));
        if (!path) return 1;
        if (argc > 2 && std::string(argv[2]) == "notify") {
            SendDeviceChange(DBT_DEVICEARRIVAL, GUID_DEVINTERFACE_USB_DEVICE, *path);
        }
        std::printf("%s\n", path->c_str());
        return 0;
    }
    if (command == "p2k" && argc > 2) {
        RemoveRegisteredDevices();
        const int windows =
            SendDeviceChange(DBT_DEVICEREMOVECOMPLETE, GUID_DEVINTERFACE_USB_DEVICE, argv[2]);
        const char ids[] = "USB\\VID_22B8&PID_4902&MI_08\0";
        const auto path =
            RegisterInterface(kP2KCommandInterfaceClass, "Motorola Test Command Interface",
                              std::string(ids, sizeof ids));
        if (!path) return 1;
        SendDeviceChange(DBT_DEVICEARRIVAL, kP2KCommandInterfaceClass, *path);
        std::printf("%s\n%d\n", path->c_str(), windows);
        return 0;
    }
    if (command == "clean") {
        RemoveRegisteredDevices();
        return 0;
    }
    std::fprintf(stderr, "usage: fake_driver modem [notify] | p2k <modem path> | clean\n");
    return 2;
}
