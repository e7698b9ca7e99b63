#pragma once

#include "ctl/Program.h"

namespace dialdeck::ctl {

// dialdeckctl's main: the program on the system's host and standard streams. `typeOnScreen`
// shows `--virtual type` in a window where the program has one (the Qt build, app/).
int systemMain(int argc, char* argv[], const VirtualTypeRunner& typeOnScreen);

}  // namespace dialdeck::ctl
