#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/windows/CodePage.h"
#include "keymap/TextFiles.h"

namespace dialdeck::hostwindows {

// Text files of one folder, by the rules of keymap::TextFiles, through the wide Win32 calls: the
// process's current directory at the moment of each operation, or a fixed folder. Names, folders
// and messages are UTF-8; a message carries the system's own text for the error (FormatMessage).
//
// Where Windows differs from the POSIX rules:
//  - ReplaceFileW gives the new file the old one's security (its access list), attributes and
//    creation time, so a file with an access list is replaced too; the owner of a replaced file
//    becomes this user, as for any file the user's programs save. There are no group or set-id
//    bits to keep.
//  - A read-only attribute makes the file read-only for everyone, administrators included.
//  - The folder lock is a lock file opened without write sharing and removed when its handle
//    closes; where the folder takes no new file, a named object of the session stands for it.
//  - A file is read sharing it with readers only, and written (in place, or the temporary file)
//    sharing it with nobody: a file another program has open for writing is not read, one it
//    has open at all is not saved; both fail with the system's text.
//  - Lines that are not UTF-8 show through the system's ANSI code page, not Windows-1252.
class Win32TextFiles : public keymap::TextFiles {
  public:
    Win32TextFiles() = default;
    explicit Win32TextFiles(std::string folder);
    // codePage: the one lines that are not UTF-8 show through, in place of the system's.
    Win32TextFiles(std::string folder, std::uint32_t codePage);

    std::string readWhole(const std::string& name) override;
    void writeWhole(const std::string& name, const std::string& bytes) override;
    bool exists(const std::string& name) override;
    std::unique_ptr<keymap::FolderLock> lockFolder() override;
    // Lines that are not UTF-8 show through the system's ANSI code page (codePage()) where it
    // tells every byte apart, and as Windows-1252 otherwise.
    std::string displayText(std::string_view line) const override;
    std::uint32_t codePage() const { return codePage_; }

    // The full path that messages name: a bare name is taken relative to the folder.
    std::string fullPath(const std::string& name) const;

  private:
    std::string folder_;  // empty: the current directory
    std::uint32_t codePage_ = systemCodePage();
};

}  // namespace dialdeck::hostwindows
