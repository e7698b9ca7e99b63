#include "keymap/FileSystem.h"

#include <random>
#include <utility>

#include "keymap/TextFiles.h"

namespace dialdeck::keymap {

namespace {

constexpr std::size_t kTemporaryDigits = 12;
constexpr std::string_view kTemporarySuffix = ".tmp";

std::string temporaryPrefix(std::string_view name) {
    return "." + std::string(name) + ".";
}

// One of the names of our temporary files beside a file named `name`,
// ".<name>.<12 hex digits>.tmp", among those namesBeside gave for its prefix and suffix.
bool isTemporaryName(std::string_view entry, std::string_view name) {
    const std::string prefix = temporaryPrefix(name);
    if (entry.size() != prefix.size() + kTemporaryDigits + kTemporarySuffix.size()) return false;
    const std::string_view digits = entry.substr(prefix.size(), kTemporaryDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

[[noreturn]] void failTooLong(const std::string& path) {
    throw FileError(textExceedsCapacityMessage(path));
}

// A new file beside the target; removed again unless committed.
class TemporaryFile {
  public:
    TemporaryFile(FileSystem& files, std::string path, std::unique_ptr<OpenFile> file)
        : files_(files), path_(std::move(path)), file_(std::move(file)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        file_.reset();
        if (!committed_) files_.remove(path_);
    }
    const std::string& path() const { return path_; }
    OpenFile& file() { return *file_; }
    void commit() { committed_ = true; }

  private:
    FileSystem& files_;
    std::string path_;
    std::unique_ptr<OpenFile> file_;
    bool committed_ = false;
};

// Removes the temporary files that killed saves left beside `target`.
void removeLeftovers(FileSystem& files, const std::string& target) {
    const std::string name = files.nameOf(target);
    for (const std::string& entry :
         files.namesBeside(target, temporaryPrefix(name), kTemporarySuffix)) {
        if (isTemporaryName(entry, name)) files.removeLeftover(files.beside(target, entry));
    }
}

// A new temporary file beside `target`, never more open than the file it is to replace while
// it is filled.
TemporaryFile createTemporaryBeside(FileSystem& files, const std::string& target,
                                    std::uint32_t permissions) {
    const std::string prefix = temporaryPrefix(files.nameOf(target));
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string name = prefix;
        std::uint64_t digits = random();
        for (std::size_t i = 0; i < kTemporaryDigits; ++i, digits >>= 4) name += kHex[digits & 15];
        name += kTemporarySuffix;
        std::string path = files.beside(target, name);
        try {
            std::unique_ptr<OpenFile> file = files.createNew(path, permissions);
            return TemporaryFile(files, std::move(path), std::move(file));
        } catch (const SystemError& error) {
            if (error.kind() != SystemError::Kind::Exists || attempt == kAttempts) throw;
        }
    }
}

// The save's own write over the file as it stands: a file on the disk gets its room first (a
// full disk or a size limit fails before a byte changes), then the new content goes over the
// old and the file takes its new length.
void writeInPlace(FileSystem& files, const std::string& path, const std::string& bytes,
                  bool create) {
    const std::unique_ptr<OpenFile> file = files.openForWriting(path, create);
    if (file->onDisk()) {
        file->reserve(bytes.size());
        file->write(bytes);
        file->setLength(bytes.size());
        file->flush();
    } else {
        file->write(bytes);
    }
    file->close();
}

// The atomic replace of `target` (old: what stands there, or nothing for a new file). False
// where a new file could not be what the old one was: the file is then written in place.
bool replaceAtomically(FileSystem& files, const std::string& target, const FileEntry* old,
                       const std::string& bytes) {
    removeLeftovers(files, target);
    try {
        TemporaryFile temporary =
            createTemporaryBeside(files, target, old != nullptr ? old->permissions : 0666);
        if (old != nullptr && !files.takeAttributesOf(target, temporary.file())) return false;
        temporary.file().write(bytes);
        temporary.file().flush();
        temporary.file().close();
        try {
            files.replace(temporary.path(), target, old != nullptr);
        } catch (const SystemError& error) {
            if (error.kind() == SystemError::Kind::NewFileKept) temporary.commit();
            throw;
        }
        temporary.commit();
        return true;
    } catch (const SystemError& error) {
        // What stands is kept, written in place; a new file has no such way out.
        if (old != nullptr && error.kind() == SystemError::Kind::Refused) return false;
        throw;
    }
}

void save(FileSystem& files, const std::string& path, const std::string& bytes) {
    const FileEntry entry = files.examine(path);
    switch (entry.kind) {
        case FileEntry::Kind::Missing:
            replaceAtomically(files, path, nullptr, bytes);
            return;
        case FileEntry::Kind::LinkToNothing:
            // Creating through the link makes the file it names, as it always did.
            writeInPlace(files, path, bytes, true);
            return;
        case FileEntry::Kind::Folder:
            throw SystemError(entry.refusal);
        case FileEntry::Kind::Device:
            // Never replaced.
            writeInPlace(files, path, bytes, false);
            return;
        case FileEntry::Kind::File:
            break;
    }
    if (entry.readOnly) throw SystemError(std::string(kFileIsReadOnly));
    if (!entry.refusal.empty()) throw SystemError(entry.refusal);
    // A new file would part the names of a file that has several, or lose what it keeps.
    if (entry.names > 1 || entry.keptOnlyInPlace ||
        !replaceAtomically(files, entry.target, &entry, bytes)) {
        writeInPlace(files, path, bytes, false);
    }
}

}  // namespace

std::string readFile(FileSystem& files, const std::string& path) {
    try {
        const std::unique_ptr<OpenFile> file = files.openForReading(path);
        std::string bytes;
        if (file->onDisk()) {
            const std::uint64_t size = file->size();
            if (size > kMaxFileBytes) failTooLong(path);
            bytes.reserve(static_cast<std::size_t>(size));
        }
        std::vector<char> chunk(65536);
        for (;;) {
            const std::size_t n = file->read(chunk.data(), chunk.size());
            if (n == 0) break;
            if (bytes.size() + n > kMaxFileBytes) failTooLong(path);
            bytes.append(chunk.data(), n);
        }
        return bytes;
    } catch (const SystemError& error) {
        throw FileError(cannotOpenMessage(path, error.what()));
    }
}

void saveFile(FileSystem& files, const std::string& path, const std::string& bytes) {
    try {
        save(files, path, bytes);
    } catch (const SystemError& error) {
        throw FileError(cannotCreateMessage(path, error.what()));
    }
}

}  // namespace dialdeck::keymap
