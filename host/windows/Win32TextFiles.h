#pragma once

#include <string>

#include "keymap/TextFiles.h"

namespace dialdeck::hostwindows {

// Text files of one folder through the wide Win32 calls: the process's current directory at
// the moment of each operation, or a fixed folder. Names, folders and messages are UTF-8; a
// message carries the system's own text for the error (FormatMessage).
//
// A write goes to a new file beside the target, flushed to the disk, which then takes the
// target's place: ReplaceFileW where a file is there (it keeps the file's attributes, security
// and creation time), MoveFileExW where none is. A failed write leaves the old file whole and
// no new file behind. A read-only file, or a folder in the file's place, is not written.
class Win32TextFiles : public keymap::TextFiles {
  public:
    Win32TextFiles() = default;
    explicit Win32TextFiles(std::string folder);

    std::string readWhole(const std::string& name) override;
    void writeWhole(const std::string& name, const std::string& bytes) override;
    bool exists(const std::string& name) override;

    // The full path that messages name: a bare name is taken relative to the folder.
    std::string fullPath(const std::string& name) const;

  private:
    std::string folder_;  // empty: the current directory
};

}  // namespace dialdeck::hostwindows
