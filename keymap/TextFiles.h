#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dialdeck::keymap {

// An error of the assignment files as the user sees it: what() is the whole message, such as
// Cannot open file "/home/me/Items.itm". No such file or directory
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// No file is read beyond this many bytes: far above any real assignment (a few hundred bytes),
// low enough that a link to /dev/zero cannot exhaust memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// The messages of a text that cannot be held: a file past kMaxFileBytes or memory exhausted,
// and a list of key names that cannot take one more line.
inline constexpr std::string_view kTextExceedsCapacity = "Text exceeds memo capacity";
inline constexpr std::string_view kUnableToInsertLine = "Unable to insert a line";

// The memory messages with the file they concern: Text exceeds memo capacity ("<full path>").
std::string textExceedsCapacityMessage(const std::string& fullPath);
std::string unableToInsertLineMessage(const std::string& fullPath);

// "By default" with a file that has no text at all.
std::string holdsNoAssignmentMessage(const std::string& fullPath);

// The system text of a create refused because the file itself is read-only.
inline constexpr std::string_view kFileIsReadOnly = "The file is read-only";

// The messages of a failed open (read) and a failed create (write): the full path between
// double quotes, then the system's text for the error without trailing blanks, line breaks and
// full stops.
std::string cannotOpenMessage(const std::string& fullPath, std::string_view systemText);
std::string cannotCreateMessage(const std::string& fullPath, std::string_view systemText);

// Another running Dialdeck works the same folder; what() is the message for the user.
class FolderInUse : public FileError {
  public:
    using FileError::FileError;
};

// The message of FolderInUse. pid: the other process, or 0 when it is not known.
std::string folderInUseMessage(const std::string& folder, long pid);

// What tells one state of a file from another: which file stands behind the name (through
// links), its size, the time it was last written and, where the system keeps one, the time its
// inode last changed, which no program can set back. A file another program rewrote, replaced or
// restored differs in at least one of them.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;  // 0 where the system keeps no such time
    bool operator==(const FileStamp&) const = default;
};

// While one lives, no other process gets a FolderLock for the same folder.
class FolderLock {
  public:
    virtual ~FolderLock() = default;
};

// The files of the current directory, named by bare names. Every platform keeps these rules, so
// that the user's assignment is never lost, cut or replaced by something that is not theirs.
//
// Reading (readWhole):
//  - gives the file's bytes unchanged. It never waits for a writer: a FIFO without one reads as
//    empty, one whose writer has nothing ready fails.
//  - fails with cannotOpenMessage for a missing, unreadable or locked file, a folder, a dangling
//    link; and with kTextExceedsCapacity as soon as more than kMaxFileBytes bytes have come,
//    without reading on.
//
// Writing (writeWhole), the file's whole content:
//  - Normally an atomic replace: a temporary file in the folder of the file (through a symbolic
//    link: of the file it names), named ".<name>.<12 hex digits>.tmp", written, flushed to the
//    disk, given the old file's owner, group and permission bits, and renamed over the file.
//    A save that fails or is killed leaves the old file whole.
//  - In place (the file opened for writing, its content written over and its length set) where
//    the replace could not keep what the file is: the folder takes no new file, the rename is
//    refused (a bind-mounted file), the owner or group cannot be given to a new file, the file
//    has several hard links, a set-user-id or set-group-id bit, or an access control list.
//  - A target that is not a regular file (a FIFO, a device, through a link or not) is never
//    replaced: it is written in place, without waiting for a reader; a link that names nothing
//    yet creates the file it names.
//  - The temporary file is created with the old file's permission bits, so that a private file
//    is never readable by others in the meantime; it gets the old file's extended attributes
//    before the rename, and where one cannot be given, or the old file has inode flags that a
//    new file does not get (chattr), the file is written in place instead.
//  - Fails with cannotCreateMessage: a folder in the file's place, a file without any write
//    permission bit (read-only even for an administrator: kFileIsReadOnly) or not writable by
//    this user (kFileIsReadOnly too where the folder would take it), a FIFO
//    without a reader, a full disk, a file size limit ("File too large": the size-limit signal
//    must be ignored by the program), an I/O error. The file is then left as it was, except
//    where an in-place write broke off in the middle.
//  - No temporary file outlives a save; one left behind by a killed save is removed by the next.
//
// Locking (lockFolder): one Dialdeck per folder, so that two windows never save over each
// other. Only a user who may change the folder's files can hold it; it lasts until the
// FolderLock goes, and the system releases it when the process ends however it ends.
class TextFiles {
  public:
    virtual ~TextFiles() = default;
    virtual std::string readWhole(const std::string& name) = 0;
    virtual void writeWhole(const std::string& name, const std::string& bytes) = 0;
    // Anything but a plain absence counts as present, so that nothing is replaced unseen.
    virtual bool exists(const std::string& name) = 0;
    // The stamp of the file behind the name; nothing when it is missing or cannot be told, and
    // by default, where the files cannot tell (a close then reads the file again to be sure).
    virtual std::optional<FileStamp> stampOf(const std::string& /*name*/) { return std::nullopt; }
    // The full path that messages name; by default the name itself.
    virtual std::string fullPath(const std::string& name) const { return name; }
    // Throws FolderInUse when another process holds the current directory. Where no lock can be
    // had at all (the folder is gone), gives a lock that holds nothing: the files will say why.
    // The default, for files that are not on a disk, holds nothing.
    virtual std::unique_ptr<FolderLock> lockFolder() { return std::make_unique<FolderLock>(); }
    // A line of these files as a box shows it (UTF-8), its bytes unchanged on the disk. Lines
    // that are not UTF-8 are in the system's own code page for text; the default shows them as
    // keymap::displayText does, byte by byte as Windows-1252.
    virtual std::string displayText(std::string_view line) const;
};

}  // namespace dialdeck::keymap
