#pragma once

#include <string>

#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"

namespace dialdeck::windowstests {

// The argument that makes the test program a lock holder: it locks the folder that follows,
// writes "held" or the refusal's message as one line, and keeps the lock until its input ends.
inline constexpr const char* kHoldFolderLock = "--hold-folder-lock";
int holdFolderLock(const std::string& folder);

// This test program started again as another process that holds a folder's lock.
class LockHolder {
  public:
    explicit LockHolder(const std::string& folder);
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { kill(); }

    DWORD pid() const { return pid_; }
    // Its line: "held", the message of the lock it was refused, or why it did not start.
    const std::string& report() const { return report_; }
    // Ends it the way a crash would, and waits until it is gone.
    void kill();

  private:
    hostwindows::UniqueHandle process_;
    hostwindows::UniqueHandle input_;
    DWORD pid_ = 0;
    std::string report_;
};

}  // namespace dialdeck::windowstests
