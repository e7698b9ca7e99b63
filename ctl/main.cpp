// dialdeckctl: Dialdeck's links from the command line (list, switch, press).

#include <iostream>
#include <string>
#include <vector>

#include "ctl/Program.h"
#include "host/Platform.h"

int main(int argc, char* argv[]) {
    using namespace dialdeck;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A reader that goes away (| head) fails the output, which ends the run with status 1.
    platform::ignoreBrokenPipeSignal();
    // Progress on standard error need not flush the results first: a results file that cannot
    // be written then fails at the end, where the reason is still known.
    std::cerr.tie(nullptr);
    return ctl::runProgram(
        args, {std::cout, std::cerr}, [](const ctl::Invocation& invocation, ctl::Console console) {
            const platform::SystemHost system = platform::makeSystemHost();
            return ctl::runOnHost(invocation, *system.host, system.waitForNotices, console);
        });
}
