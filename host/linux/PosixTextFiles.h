#pragma once

#include <string>

#include "keymap/TextFiles.h"

namespace dialdeck::hostlinux {

// Text files of one folder: the process's current directory at the moment of each operation,
// or a fixed folder. A write goes to a temporary file beside the target that is renamed over it,
// so a failed or interrupted write leaves the old file whole.
class PosixTextFiles : public keymap::TextFiles {
  public:
    PosixTextFiles() = default;
    explicit PosixTextFiles(std::string directory);

    std::string readWhole(const std::string& name) override;
    void writeWhole(const std::string& name, const std::string& bytes) override;
    bool exists(const std::string& name) override;

    // The full path that messages name: a bare name is taken relative to the folder.
    std::string fullPath(const std::string& name) const;

  private:
    std::string directory_;  // empty: the current directory
};

}  // namespace dialdeck::hostlinux
