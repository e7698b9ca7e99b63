#pragma once

#include <memory>
#include <optional>
#include <string>

#include "keymap/TextFiles.h"

namespace dialdeck::hostlinux {

// Text files of one folder, by the rules of keymap::TextFiles: the process's current directory
// at the moment of each operation, or a fixed folder.
class PosixTextFiles : public keymap::TextFiles {
  public:
    PosixTextFiles() = default;
    explicit PosixTextFiles(std::string directory);

    std::string readWhole(const std::string& name) override;
    void writeWhole(const std::string& name, const std::string& bytes) override;
    bool exists(const std::string& name) override;
    std::optional<keymap::FileStamp> stampOf(const std::string& name) override;
    std::unique_ptr<keymap::FolderLock> lockFolder() override;

    // The full path that messages name: a bare name is taken relative to the folder.
    std::string fullPath(const std::string& name) const override;
    // The folder itself, as a full path: the one the lock holds.
    std::string folder() const;

  private:
    std::string directory_;  // empty: the current directory
};

// A file size limit (ulimit -f) would kill the process in the middle of a save; ignored, it
// makes the write fail with "File too large" instead. Called once at program start.
void ignoreFileSizeSignal();

}  // namespace dialdeck::hostlinux
