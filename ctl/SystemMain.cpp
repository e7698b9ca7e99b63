#include "ctl/SystemMain.h"

#include <iostream>
#include <string>
#include <vector>

#include "host/Platform.h"

namespace dialdeck::ctl {

int systemMain(int argc, char* argv[], const VirtualTypeRunner& typeOnScreen) {
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    // Restored, and what waits written, when the program is done.
    const auto outText = platform::showUtf8OnConsole(std::cout, 1);
    const auto errText = platform::showUtf8OnConsole(std::cerr, 2);
    // A reader that goes away (| head) fails the output, which ends the run with status 1.
    platform::ignoreBrokenPipeSignal();
    // Progress on standard error need not flush the results first: a results file that cannot
    // be written then fails at the end, where the reason is still known.
    std::cerr.tie(nullptr);
    return runProgram(
        args, {std::cout, std::cerr},
        [](const Invocation& invocation, Console console) {
            std::vector<platform::Finding> findings;
            if (invocation.command == Command::Doctor) findings = platform::examineSystem();
            const platform::SystemHost system = platform::makeSystemHost();
            return runOnHost(invocation, *system.host, system.waitForNotices, console, findings);
        },
        typeOnScreen);
}

}  // namespace dialdeck::ctl
