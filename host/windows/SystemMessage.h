#pragma once

#include <string>

#include "host/windows/Win32.h"

namespace dialdeck::hostwindows {

// The system's own text for an error code (FormatMessage), without its trailing line break;
// "System error N" where the system has none.
std::wstring systemMessage(DWORD error);

}  // namespace dialdeck::hostwindows
