#pragma once

// The one way into the system headers for host/windows. The core spells some Win32 constants
// itself (WM_DEVICECHANGE, DBT_*, SPDRP_*), which these headers define as macros: the core's
// headers are read first, so its definitions are in place before the macros exist.
#include "usb/DeviceNotice.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dbt.h>
#include <setupapi.h>
