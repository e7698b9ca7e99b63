#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dialdeck::keymap {

// What a file system did not do, with its own text for it (the messages trim its full stop).
class SystemError : public std::runtime_error {
  public:
    enum class Kind {
        Failed,
        // Forbidden here (permissions, a bind mount, another volume, a file another program
        // holds): where the save replaces a file, it writes that file in place instead.
        Refused,
        // The name is taken.
        Exists,
        // A replace took the old file away but could not give the new one its name: the new
        // content stands under its temporary name alone, and stays.
        NewFileKept,
    };
    explicit SystemError(std::string text, Kind kind = Kind::Failed)
        : std::runtime_error(std::move(text)), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// A file open for reading or writing. Each call throws SystemError where the system fails it.
class OpenFile {
  public:
    virtual ~OpenFile() = default;
    // A file on a disk; otherwise a FIFO or a device, which takes or gives its bytes as a
    // stream and never holds a read or a write past the host's time limit.
    virtual bool onDisk() const = 0;
    // On a disk: the size the file has now.
    virtual std::uint64_t size() = 0;
    // Some of the next bytes; 0 at the end.
    virtual std::size_t read(char* into, std::size_t count) = 0;
    // On a disk: makes room for `size` bytes, so that a full disk or a file size limit fails
    // before a byte changes. The next write still starts at the beginning.
    virtual void reserve(std::uint64_t size) = 0;
    // All of them, after the bytes written before.
    virtual void write(std::string_view bytes) = 0;
    // On a disk: the file's length.
    virtual void setLength(std::uint64_t size) = 0;
    // On a disk: down to the disk.
    virtual void flush() = 0;
    // Closes now, for the error only a close may give (one that is not closed closes quietly).
    virtual void close() = 0;
};

// What stands under a name that is about to be written.
struct FileEntry {
    enum class Kind {
        Missing,
        LinkToNothing,  // a symbolic link whose file is not there yet
        Folder,
        Device,  // neither a file on the disk nor a folder: a FIFO, a device
        File,
    };
    Kind kind = Kind::Missing;
    // File: read-only for everyone, administrators included.
    bool readOnly = false;
    // Folder, File: the system's text for why this user may not write it; empty where they may.
    std::string refusal;
    // File: the file a write through the name reaches (through symbolic links).
    std::string target;
    // File: how many names (hard links) it has.
    std::uint64_t names = 1;
    // File: something that a new file in its place would not get (set-id bits, an access list)
    // or a name that cannot be taken from it.
    bool keptOnlyInPlace = false;
    // File: its permission bits, which its replacement is created with.
    std::uint32_t permissions = 0666;
};

// The operations a save and a read are made of, each in the system's own terms. The rules they
// are put together by (which file is replaced and which written in place, the temporary file,
// the limit) are the same on every system: readFile and saveFile below.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Throws SystemError where the name cannot be looked at (a folder on the way refuses it).
    virtual FileEntry examine(const std::string& path) = 0;
    // Without waiting for a writer; a folder fails.
    virtual std::unique_ptr<OpenFile> openForReading(const std::string& path) = 0;
    // The file as it stands, or through a link that names nothing yet, the file it names
    // (create). Without waiting for a reader.
    virtual std::unique_ptr<OpenFile> openForWriting(const std::string& path, bool create) = 0;
    // A new file, with `permissions` at the most, that nobody else opens or removes while it is
    // open. Exists where the name is taken, Refused where the folder takes no new file.
    virtual std::unique_ptr<OpenFile> createNew(const std::string& path,
                                                std::uint32_t permissions) = 0;
    // Gives the new file what the file at `path` has besides its content and the permission bits
    // it was created with (owner and group, all the permission bits, extended attributes,
    // the system's file attributes); false where it cannot have all of it.
    virtual bool takeAttributesOf(const std::string& path, OpenFile& file) = 0;
    // Puts the closed file `from` in the place of `to` in one step (replacing: a file stands
    // there); the name reaches the disk too.
    virtual void replace(const std::string& from, const std::string& to, bool replacing) = 0;
    // Removes a file; quietly, whether or not it was there.
    virtual void remove(const std::string& path) noexcept = 0;
    // Removes a temporary file left behind, unless a save still holds it or it is no plain
    // file of ours.
    virtual void removeLeftover(const std::string& path) = 0;

    // The names in the folder of `path` that begin with `prefix` and end with `suffix`, as the
    // system compares names.
    virtual std::vector<std::string> namesBeside(const std::string& path, std::string_view prefix,
                                                 std::string_view suffix) = 0;
    // The last part of a path, and the path of another name in the same folder.
    virtual std::string nameOf(const std::string& path) const = 0;
    virtual std::string beside(const std::string& path, const std::string& name) const = 0;
};

// The whole file; fails with cannotOpenMessage(path, ...) or, as soon as more than
// kMaxFileBytes bytes have come, textExceedsCapacityMessage(path).
std::string readFile(FileSystem& files, const std::string& path);

// Writes the file's whole content by the rules of TextFiles::writeWhole; fails with
// cannotCreateMessage(path, ...).
void saveFile(FileSystem& files, const std::string& path, const std::string& bytes);

}  // namespace dialdeck::keymap
