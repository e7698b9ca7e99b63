#pragma once

#include <string>
#include <vector>

#include "ctl/Commands.h"
#include "host/Platform.h"
#include "session/PhoneSession.h"

namespace dialdeck::ctl {

// A finding as doctor prints it: its level's word (ok, warn, fail), a blank, the text, escaped.
std::string findingLine(const platform::Finding& finding);

// `doctor`: the system's findings, then each phone as the links find it (a phone in P2K mode
// that opens is ready to take keys; a modem waits to be switched). One finding a line on
// standard output. Succeeds when a phone in P2K mode opens.
int doctor(session::PhoneSession& phones, const std::vector<platform::Finding>& systemFindings,
           Console console);

}  // namespace dialdeck::ctl
