#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "usb/Host.h"

namespace dialdeck::usb {

// One present device as the links know it: its id (the identity of a list item), the path that
// opens it and its description.
struct TUSBDevise {
    std::string Id;
    std::string DevicePath;
    std::string DeviceDesc;

    friend bool operator==(const TUSBDevise&, const TUSBDevise&) = default;
};

using TUSBDevises = std::vector<TUSBDevise>;

// The text with its ASCII letters upper-cased and every other byte as it is: how Dialdeck
// compares texts without regard to case.
std::string upperAscii(std::string text);
// Whether two texts are the same but for the case of their ASCII letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// Replaces ADevises with the present devices of the kind whose description contains AFilter
// (case-insensitive; an empty filter keeps all), in the system's order.
void GetUSBDevises(Host& AHost, DeviceKind AKind, const std::string& AFilter,
                   TUSBDevises& ADevises);

}  // namespace dialdeck::usb
