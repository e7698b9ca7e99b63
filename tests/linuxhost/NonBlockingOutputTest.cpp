#include "host/linux/NonBlockingOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace dialdeck::hostlinux {
namespace {

// A pipe as standard output: a full pipe takes nothing and nothing waits, the shared
// description stays blocking for the shell, and a reader that goes makes it gone.
TEST(NonBlockingOutputTest, AFullPipeTakesNothingAndAClosedOneIsGone) {
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    NonBlockingOutput out(fds[1]);
    EXPECT_GE(out.fd(), 0);
    const std::string chunk(4096, 'x');
    std::size_t taken = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto n = out.write(chunk);
        ASSERT_TRUE(n.has_value());
        if (*n == 0) break;
        taken += *n;
    }
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, 1000u * chunk.size());  // it stopped at full, without waiting
    EXPECT_EQ(0, ::fcntl(fds[1], F_GETFL) & O_NONBLOCK);
    ::close(fds[0]);
    EXPECT_FALSE(out.write("mode p2k\n").has_value());
    ::close(fds[1]);
}

}  // namespace
}  // namespace dialdeck::hostlinux
