#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "at/TMotoATModemItem.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::at {

// The text a modem's device description must contain.
inline constexpr const char* kModemFilter = "Motorola USB Modem";

// The phones attached in modem mode, in the order they were added; a device is known by its
// DevInst. The list owns its items.
class TMotoATModemList {
  public:
    explicit TMotoATModemList(usb::Host& AHost);  // filled at once
    ~TMotoATModemList();
    TMotoATModemList(const TMotoATModemList&) = delete;
    TMotoATModemList& operator=(const TMotoATModemList&) = delete;

    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    TMotoATModemItem* GetItem(std::int32_t AIndex) const;
    TMotoATModemItem* FindDevise(std::uint32_t ADevInst) const;
    TMotoATModemItem* AddDevise(const usb::TUSBDevise& ADevise);
    void DeleteItem(std::int32_t AIndex);
    // Deletes the items of gone devices and appends the new ones, in enumeration order.
    void Refresh();

  private:
    usb::Host& host_;
    std::vector<std::unique_ptr<TMotoATModemItem>> items_;
};

}  // namespace dialdeck::at
