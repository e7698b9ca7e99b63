#include "host/linux/NonBlockingOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/Platform.h"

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

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log file is the user's: made with their umask, appended to and never cut or replaced;
// what cannot be opened without waiting is said at once.
TEST(NonBlockingOutputTest, ALogFileIsAppendedToAndMadeWithTheUsersMode) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("dialdeck-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto log = folder / "dialdeck.log";
    std::string error;

    const mode_t before = ::umask(027);
    auto out = platform::openLogFile(log.string(), error);
    ::umask(before);
    ASSERT_TRUE(out) << error;
    struct stat st {};
    ASSERT_EQ(0, ::stat(log.c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(out->write("one\n"), 4u);
    out.reset();

    const ino_t inode = st.st_ino;
    out = platform::openLogFile(log.string(), error);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->write("two\n"), 4u);
    out.reset();
    EXPECT_EQ(contentOf(log), "one\ntwo\n");
    ASSERT_EQ(0, ::stat(log.c_str(), &st));
    EXPECT_EQ(st.st_ino, inode);

    const auto fifo = folder / "fifo";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    EXPECT_FALSE(platform::openLogFile(fifo.string(), error));  // no reader: no wait either
    EXPECT_EQ(error, "No such device or address");
    EXPECT_FALSE(platform::openLogFile(folder.string(), error));
    EXPECT_EQ(error, "Is a directory");

    // A write that fails (a full disk) gives up without waiting.
    if (auto full = platform::openLogFile("/dev/full", error)) {
        EXPECT_FALSE(full->write("three\n").has_value());
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dialdeck::hostlinux
