#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "host/Platform.h"

namespace dialdeck::hostwindows {

// Ctrl-C, Ctrl-Break and the closing of the console (or the session's end, for a program with
// a console), caught by a console control handler: each is queued and announced to the event
// loop. The system runs the handler on a thread of its own; for a closing console it ends the
// process when the handler returns, so the handler waits a little for the program to save and
// end by itself.
class ConsoleEnd : public platform::EndRequests {
  public:
    explicit ConsoleEnd(std::function<void()> announce);
    ~ConsoleEnd() override;
    ConsoleEnd(const ConsoleEnd&) = delete;
    ConsoleEnd& operator=(const ConsoleEnd&) = delete;

    int fd() const override { return -1; }
    std::optional<platform::EndRequest> take() override;

    // On the handler's thread.
    void queue(unsigned long event);

  private:
    std::function<void()> announce_;
    std::mutex mutex_;
    std::deque<unsigned long> events_;
};

// Standard output or error written with WriteFile as it is: a console never keeps a writer
// waiting; a full pipe does, which is left so.
class ConsoleOutput : public platform::NonBlockingOutput {
  public:
    explicit ConsoleOutput(int stream);
    std::optional<std::size_t> write(std::string_view bytes) override;
    int fd() const override { return -1; }

  private:
    void* handle_ = nullptr;
    bool gone_ = false;
};

// A log file opened for appending; it owns its handle.
class AppendingFile : public platform::NonBlockingOutput {
  public:
    explicit AppendingFile(void* handle) : handle_(handle) {}
    ~AppendingFile() override;
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;
    std::optional<std::size_t> write(std::string_view bytes) override;
    int fd() const override { return -1; }

  private:
    void* handle_ = nullptr;
    bool gone_ = false;
};

}  // namespace dialdeck::hostwindows
