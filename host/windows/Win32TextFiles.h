#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
//  - ReplaceFileW gives the new file the old one's security (its access list), attributes,
//    creation time and alternate data streams (Windows' extended attributes, such as a
//    download's Zone.Identifier), so a file with an access list or streams is replaced too;
//    the owner of a replaced file becomes this user, as for any file the user's programs save.
//    There are no group or set-id bits to keep.
//  - A read-only attribute makes the file read-only for everyone, administrators included
//    (keymap::kFileIsReadOnly); a file whose access list refuses this user gives the system's
//    text.
//  - A file's stamp is its volume's serial number, its file index, its size and its last-write
//    time, asked for through an open without access rights, which no other program's sharing
//    or oplock refuses or notices.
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
    // The volume's serial number, the file index, the size and the last-write time.
    std::optional<keymap::FileStamp> stampOf(const std::string& name) override;
    std::unique_ptr<keymap::FolderLock> lockFolder() override;
    // Lines that are not UTF-8 show through the system's ANSI code page (codePage()) where it
    // tells every byte apart, and as Windows-1252 otherwise.
    std::string displayText(std::string_view line) const override;
    std::uint32_t codePage() const { return codePage_; }

    // The full path that messages name: a bare name is taken relative to the folder.
    std::string fullPath(const std::string& name) const;

  private:
    // The folder itself, as a full path: the one the lock holds.
    std::wstring folder() const;

    std::string folder_;  // empty: the current directory
    std::uint32_t codePage_ = systemCodePage();
};

}  // namespace dialdeck::hostwindows
