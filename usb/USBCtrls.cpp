/*
 * Lists a host's present devices by kind and description, and supplies the ASCII-only upper-casing
 * on which the filter and the text comparison both rest.
 */
#include "usb/USBCtrls.h"

namespace dialdeck::usb {

namespace {

bool passesFilter(const std::string& deviceDesc, const std::string& filter) {
    if (filter.empty()) return true;
    return upperAscii(deviceDesc).find(upperAscii(filter)) != std::string::npos;
}

}  // namespace

std::string upperAscii(std::string text) {
    for (char& c : text) {
        // Bytes from 0x80 up fall outside this range, so UTF-8 sequences pass unchanged, whatever
        // the locale.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return upperAscii(std::string(a)) == upperAscii(std::string(b));
}

void GetUSBDevises(Host& AHost, DeviceKind AKind, const std::string& AFilter,
                   TUSBDevises& ADevises) {
    ADevises.clear();
    for (PresentDevice& present : AHost.presentDevices(AKind)) {
        // The filter has to read the description before the moves below take it.
        if (!passesFilter(present.description, AFilter)) continue;
        ADevises.push_back(
            {std::move(present.id), std::move(present.path), std::move(present.description)});
    }
}

}  // namespace dialdeck::usb
