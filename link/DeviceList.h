#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::link {

// The order in which a refresh deletes the items of gone devices. Either way each item is
// examined once and those that stay keep their order; what differs is the order of the close
// reports.
enum class DeleteOrder {
    FirstToLast,
    LastToFirst,
};

// Where a list finds its devices: their kind, the text their description must contain, and the
// order in which it lets gone ones go.
struct Listing {
    usb::DeviceKind kind;
    const char* filter;
    DeleteOrder deleteOrder;
};

// The items of the devices of one listing that are present, in the order they were added; a
// device is known by its id. The list owns its items.
template <class Item>
class DeviceList {
  public:
    using ItemType = Item;

    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    // None when AIndex is out of range.
    Item* GetItem(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) return nullptr;
        return items_[static_cast<std::size_t>(AIndex)].get();
    }
    // The first item of the device, or none.
    Item* FindDevise(const std::string& AId) const {
        const auto it = std::find_if(items_.begin(), items_.end(), [&AId](const auto& item) {
            return item->ModemInfo().Id == AId;
        });
        return it == items_.end() ? nullptr : it->get();
    }
    // A new item at the end, or none when an item of that device exists (it stays untouched) or
    // the item cannot be made.
    Item* AddDevise(const usb::TUSBDevise& ADevise) {
        if (FindDevise(ADevise.Id) != nullptr) return nullptr;
        try {
            items_.push_back(std::make_unique<Item>(host_, ADevise));
        } catch (...) {
            return nullptr;
        }
        return items_.back().get();
    }
    // Destroys the item, which closes its device if it is open.
    void DeleteItem(int AIndex) {
        if (AIndex < 0 || AIndex >= Count()) return;
        // Out of the list first, so that its close reports see the list without it.
        std::unique_ptr<Item> item = std::move(items_[static_cast<std::size_t>(AIndex)]);
        items_.erase(items_.begin() + AIndex);
        item.reset();
    }
    // Deletes the items of gone devices, then appends the new ones in enumeration order; items
    // that stay are not touched.
    void Refresh() {
        usb::TUSBDevises present;
        usb::GetUSBDevises(host_, listing_.kind, listing_.filter, present);
        auto gone = [&present](const Item& item) {
            return std::none_of(present.begin(), present.end(), [&](const usb::TUSBDevise& d) {
                return d.Id == item.ModemInfo().Id;
            });
        };
        if (listing_.deleteOrder == DeleteOrder::FirstToLast) {
            for (int i = 0; i < Count();) {
                if (gone(*GetItem(i))) {
                    DeleteItem(i);
                } else {
                    ++i;
                }
            }
        } else {
            for (int i = Count() - 1; i >= 0; --i) {
                if (gone(*GetItem(i))) DeleteItem(i);
            }
        }
        for (const usb::TUSBDevise& devise : present) AddDevise(devise);
    }

  protected:
    // Filled at once.
    DeviceList(usb::Host& AHost, const Listing& AListing) : host_(AHost), listing_(AListing) {
        Refresh();
    }
    // Destroys the items, the last one first.
    ~DeviceList() {
        while (Count() > 0) DeleteItem(Count() - 1);
    }

  private:
    usb::Host& host_;
    Listing listing_;
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace dialdeck::link
