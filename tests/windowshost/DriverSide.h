#pragma once

// The driver's and the system's side, played in the wine prefix: devices registered the way
// the phone maker's driver presents them, so that the Win32 host finds them through SetupAPI,
// and the device-change notices the system sends to hidden windows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/windows/Guids.h"
#include "host/windows/Win32.h"

namespace dialdeck::hostwindows::test {

// A root-enumerated device of this enumerator with a description, a list of hardware ids
// (each zero-terminated, then one more zero) and a switched-on interface of the class. Gives
// the interface's path.
std::optional<std::string> RegisterInterface(const GUID& interfaceClass,
                                             const std::string& description,
                                             const std::string& hardwareIds);

// Removes every device registered above in either class, also those a failed run left.
void RemoveRegisteredDevices();

// A DEV_BROADCAST_DEVICEINTERFACE_A as the system hands it over: the header, the class and
// the interface's name, sized to hold the name.
class Broadcast {
  public:
    Broadcast(const GUID& interfaceClass, const std::string& name,
              DWORD deviceType = DBT_DEVTYP_DEVICEINTERFACE);
    LPARAM lParam() { return reinterpret_cast<LPARAM>(storage_.data()); }

  private:
    std::vector<std::uint64_t> storage_;
};

// Sends WM_DEVICECHANGE with a Broadcast to every hidden window of the host's class, in any
// process; gives how many windows there were.
int SendDeviceChange(WPARAM event, const GUID& interfaceClass, const std::string& path);

}  // namespace dialdeck::hostwindows::test
