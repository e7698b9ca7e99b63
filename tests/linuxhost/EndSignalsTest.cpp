#include "host/linux/EndSignals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "DiskFiles.h"

namespace dialdeck::hostlinux {
namespace {

// What reaches the event loop from SIGHUP, SIGINT and SIGTERM raised in turn, the signals in
// `ignored` being ignored before the program starts; then whether each one's action after the
// handlers go is what it was before.
std::string endingsWith(const std::vector<int>& ignored) {
    return keymap::testing::inChild([&] {
               for (const int signal : ignored) ::signal(signal, SIG_IGN);
               std::string report;
               {
                   EndSignals signals;
                   for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
                       ::raise(signal);
                       const auto request = signals.take();
                       report += request
                                     ? request->name + "=" + std::to_string(request->status) + " "
                                     : "- ";
                   }
               }
               for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
                   struct sigaction now {};
                   ::sigaction(signal, nullptr, &now);
                   report += now.sa_handler == SIG_IGN   ? "ignored "
                             : now.sa_handler == SIG_DFL ? "default "
                                                         : "other ";
               }
               return report;
           })
        .report;
}

// nohup's SIGHUP and a background job's SIGINT stay ignored, and the program is not ended by
// them; the others still end it, and every action is as it was once the handlers go.
TEST(EndSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
    EXPECT_EQ("SIGHUP=129 SIGINT=130 SIGTERM=143 default default default ", endingsWith({}));
    EXPECT_EQ("- SIGINT=130 SIGTERM=143 ignored default default ", endingsWith({SIGHUP}));
    EXPECT_EQ("- - SIGTERM=143 ignored ignored default ", endingsWith({SIGHUP, SIGINT}));
}

}  // namespace
}  // namespace dialdeck::hostlinux
