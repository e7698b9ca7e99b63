#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/windows/Win32.h"
#include "usb/Guid.h"
#include "usb/Host.h"

namespace dialdeck::hostwindows {

// The SetupAPI walk of a device interface class and the registry properties of the devices
// it met. A property is read through the device data of the class list it came from, so the
// last list of each class stays open until that class is walked again.
class SetupApiDevices {
  public:
    SetupApiDevices() = default;
    SetupApiDevices(const SetupApiDevices&) = delete;
    SetupApiDevices& operator=(const SetupApiDevices&) = delete;

    // The present interfaces of the class in the system's order. An interface whose detail
    // cannot be read is listed with detailAvailable false.
    std::vector<usb::PresentInterface> presentInterfaces(const usb::Guid& interfaceClass);
    // The raw bytes of a property (SPDRP code) of a device met by the last walk of any class;
    // nothing when the device has no such property or was not met.
    std::optional<std::vector<std::uint8_t>> property(std::uint32_t devInst, std::uint32_t code);

  private:
    class InfoList {
      public:
        explicit InfoList(HDEVINFO list) : list_(list) {}
        InfoList(InfoList&& other) noexcept;
        InfoList& operator=(InfoList&& other) noexcept;
        InfoList(const InfoList&) = delete;
        InfoList& operator=(const InfoList&) = delete;
        ~InfoList();
        HDEVINFO get() const { return list_; }

      private:
        HDEVINFO list_ = INVALID_HANDLE_VALUE;
    };
    struct Walk {
        usb::Guid interfaceClass;
        InfoList list;
        std::vector<SP_DEVINFO_DATA> devices;
    };

    std::vector<Walk> walks_;  // the latest walk last
};

}  // namespace dialdeck::hostwindows
