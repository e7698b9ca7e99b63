#pragma once

#include <optional>

#include "ctl/Commands.h"
#include "ctl/TypeCommand.h"

namespace dialdeck::app {

// Whether a window can be shown here: a desktop session, and Qt not told to draw offscreen.
bool haveScreen();

class VirtualPhoneWindow;

// `dialdeckctl --virtual type` with the virtual phone's window: the phone composes the text
// there as the keys reach it, on the real clock, and the window stays until it is closed when
// `untilClosed`. Nothing is shown when the text or the layout is wrong. Needs a QApplication.
int typeInPhoneWindow(const ctl::TypeArguments& arguments, ctl::Console console,
                      VirtualPhoneWindow& window, bool untilClosed);

// dialdeckctl's runner for --virtual type: the above in a QApplication of its own, or nothing
// (the console types alone) for --dry-run and where no window can be shown.
std::optional<int> typeOnScreen(const ctl::TypeArguments& arguments, ctl::Console console);

}  // namespace dialdeck::app
