#pragma once

#include <algorithm>

#include "host/windows/Win32.h"
#include "usb/Guid.h"

namespace dialdeck::hostwindows {

inline GUID toWin32(const usb::Guid& guid) {
    GUID converted{};
    converted.Data1 = guid.data1;
    converted.Data2 = guid.data2;
    converted.Data3 = guid.data3;
    std::copy(guid.data4.begin(), guid.data4.end(), converted.Data4);
    return converted;
}

inline usb::Guid fromWin32(const GUID& guid) {
    usb::Guid converted;
    converted.data1 = guid.Data1;
    converted.data2 = guid.Data2;
    converted.data3 = guid.Data3;
    std::copy(std::begin(guid.Data4), std::end(guid.Data4), converted.data4.begin());
    return converted;
}

}  // namespace dialdeck::hostwindows
