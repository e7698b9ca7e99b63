// The rules of a read and a save, over a file system in memory that refuses or fails on demand:
// the paths a real disk reaches only with root, full disks or races.

#include "keymap/FileSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "keymap/TextFiles.h"

namespace dialdeck::keymap {
namespace {

using Kind = SystemError::Kind;

// Files by path in one folder "d/"; `fails` names the operations that go wrong and how.
class MemoryFileSystem : public FileSystem {
  public:
    // A handle keeps only the path and its own position; the bytes stay in fs_.files and are
    // looked up at each call. Reads and writes therefore see what the map holds at that moment,
    // and since operator[] adds a missing key, using a handle after its file was removed or
    // renamed would bring an empty file back.
    class File : public OpenFile {
      public:
        File(MemoryFileSystem& fs, std::string path, bool onDisk = true)
            : fs_(fs), path_(std::move(path)), onDisk_(onDisk) {}
        bool onDisk() const override { return onDisk_; }
        std::uint64_t size() override { return fs_.files[path_].size(); }
        std::size_t read(char* into, std::size_t count) override {
            const std::string& bytes = fs_.files[path_];
            // at_ stays within the size as long as nothing shortens the file under the reader, so
            // the unsigned subtraction does not wrap. Ten bytes read with a count of 4 come as 4,
            // 4, 2 and then 0, which marks the end.
            const std::size_t n = std::min(count, bytes.size() - at_);
            bytes.copy(into, n, at_);
            at_ += n;
            return n;
        }
        void reserve(std::uint64_t) override { fs_.check("reserve"); }
        void write(std::string_view bytes) override {
            fs_.check("write");
            std::string& file = fs_.files[path_];
            // Writes over the bytes at the position and leaves what follows: "new" over "the old
            // text" gives "new old text". An in-place save passes these tests only if it also cuts
            // the file with setLength(3).
            file.replace(at_, bytes.size(), bytes);
            at_ += bytes.size();
        }
        void setLength(std::uint64_t size) override { fs_.files[path_].resize(size); }
        void flush() override {}
        void close() override {}

      private:
        MemoryFileSystem& fs_;
        std::string path_;
        bool onDisk_;
        std::size_t at_ = 0;
    };

    FileEntry examine(const std::string& path) override {
        // The same entry answers for whatever path is asked and does not follow the files map, so
        // a test has to keep kind and files in step itself. Only a plain file gets the path as its
        // target.
        FileEntry e = entry;
        if (e.kind == FileEntry::Kind::File) e.target = path;
        return e;
    }
    std::unique_ptr<OpenFile> openForReading(const std::string& path) override {
        check("open");
        return std::make_unique<File>(*this, path, entry.kind != FileEntry::Kind::Device);
    }
    std::unique_ptr<OpenFile> openForWriting(const std::string& path, bool) override {
        ops.push_back("in place");
        return std::make_unique<File>(*this, path);
    }
    std::unique_ptr<OpenFile> createNew(const std::string& path, std::uint32_t mode) override {
        // The planned failure comes before the check for a taken name, so a test can make creation
        // fail without filling the map. Past both, the file exists, empty, and a save that goes
        // wrong later has to remove it.
        check("create");
        if (files.contains(path)) throw SystemError("exists", Kind::Exists);
        files[path];
        created.push_back(path);
        permissions = mode;
        return std::make_unique<File>(*this, path);
    }
    bool takeAttributesOf(const std::string&, OpenFile&) override {
        return !fails.contains("attributes");
    }
    void replace(const std::string& from, const std::string& to, bool) override {
        // A planned failure throws before anything is logged or moved, so both files stand as they
        // were and ops still tells what really happened.
        check("replace");
        ops.push_back("replaced");
        files[to] = files[from];
        files.erase(from);
    }
    void remove(const std::string& path) noexcept override { files.erase(path); }
    void removeLeftover(const std::string& path) override { files.erase(path); }
    // Filters by prefix and suffix alone, so ".f.itm.0123456789AB.tmp" passes for f.itm too. The
    // stricter look at the characters between them has to come from the save.
    std::vector<std::string> namesBeside(const std::string&, std::string_view prefix,
                                         std::string_view suffix) override {
        std::vector<std::string> names;
        for (const auto& [path, bytes] : files) {
            const std::string name = nameOf(path);
            if (name.starts_with(prefix) && name.ends_with(suffix)) names.push_back(name);
        }
        return names;
    }
    std::string nameOf(const std::string& path) const override { return path.substr(2); }
    std::string beside(const std::string&, const std::string& name) const override {
        return "d/" + name;
    }

    // An operation listed in fails goes wrong at each call, not just the first, which is what
    // makes all retries of a save fail. The text "<op> failed" is what the expected messages end
    // with.
    void check(const std::string& op) {
        const auto found = fails.find(op);
        if (found != fails.end()) throw SystemError(op + " failed", found->second);
    }

    std::map<std::string, std::string> files;
    FileEntry entry;
    std::map<std::string, Kind> fails;
    std::vector<std::string> ops;
    std::vector<std::string> created;
    std::uint32_t permissions = 0;
};

std::string errorOfSave(MemoryFileSystem& fs) {
    try {
        saveFile(fs, "d/f.itm", "new");
    } catch (const FileError& error) {
        return error.what();
    }
    return "";
}

TEST(FileSystemTest, ReplacesWhereANewFileCanBeWhatTheOldOneWasAndWritesInPlaceElsewhere) {
    struct Case {
        const char* what;
        FileEntry::Kind kind;
        void (*change)(MemoryFileSystem&);
        const char* how;    // the last operation, as the fake logs it
        const char* error;  // after "Cannot create file "d/f.itm". "
    };
    using K = FileEntry::Kind;
    // Refused and Failed part the ways: a refused create or rename makes the save write in place,
    // while a failed rename ends it with an error. Writing in place needs an old file, so a
    // missing file in a refusing folder is an error too.
    const Case cases[] = {
        {"a plain file", K::File, [](MemoryFileSystem&) {}, "replaced", nullptr},
        {"a new file", K::Missing, [](MemoryFileSystem& fs) { fs.files.clear(); }, "replaced",
         nullptr},
        {"several names", K::File, [](MemoryFileSystem& fs) { fs.entry.names = 2; }, "in place",
         nullptr},
        {"what only the file keeps", K::File,
         [](MemoryFileSystem& fs) { fs.entry.keptOnlyInPlace = true; }, "in place", nullptr},
        {"attributes a new file cannot take", K::File,
         [](MemoryFileSystem& fs) { fs.fails["attributes"] = Kind::Failed; }, "in place", nullptr},
        {"a folder that takes no new file", K::File,
         [](MemoryFileSystem& fs) { fs.fails["create"] = Kind::Refused; }, "in place", nullptr},
        {"a rename refused", K::File,
         [](MemoryFileSystem& fs) { fs.fails["replace"] = Kind::Refused; }, "in place", nullptr},
        {"a device", K::Device, [](MemoryFileSystem&) {}, "in place", nullptr},
        {"a link to nothing", K::LinkToNothing, [](MemoryFileSystem&) {}, "in place", nullptr},
        {"a new file the folder refuses", K::Missing,
         [](MemoryFileSystem& fs) {
             fs.files.clear();
             fs.fails["create"] = Kind::Refused;
         },
         "", "create failed"},
        {"a full disk", K::File, [](MemoryFileSystem& fs) { fs.fails["write"] = Kind::Failed; }, "",
         "write failed"},
        {"a failed rename", K::File,
         [](MemoryFileSystem& fs) { fs.fails["replace"] = Kind::Failed; }, "", "replace failed"},
        {"a read-only file", K::File, [](MemoryFileSystem& fs) { fs.entry.readOnly = true; }, "",
         "The file is read-only"},
        {"a file this user may not write", K::File,
         [](MemoryFileSystem& fs) { fs.entry.refusal = "Permission denied"; }, "",
         "Permission denied"},
        {"a folder", K::Folder, [](MemoryFileSystem& fs) { fs.entry.refusal = "Is a directory"; },
         "", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem fs;
        fs.files["d/f.itm"] = "the old text";
        fs.entry.kind = c.kind;
        fs.entry.permissions = 0640;
        // Runs after the common set-up so that a case can undo parts of it, such as the old text
        // of a file that is to be missing.
        c.change(fs);
        // The contains() check matters: operator[] alone would put an empty d/f.itm into the map,
        // and the save would no longer start from a missing file.
        const std::string before = fs.files.contains("d/f.itm") ? fs.files["d/f.itm"] : "";
        const std::string error = errorOfSave(fs);
        if (c.error != nullptr) {
            EXPECT_EQ("Cannot create file \"d/f.itm\". " + std::string(c.error), error);
            EXPECT_EQ(before, fs.files.contains("d/f.itm") ? fs.files["d/f.itm"] : "");
        } else {
            EXPECT_EQ("", error);
            ASSERT_FALSE(fs.ops.empty());
            EXPECT_EQ(c.how, fs.ops.back());
            EXPECT_EQ("new", fs.files["d/f.itm"]);
        }
        // No temporary file outlives the save.
        EXPECT_EQ(fs.files.size(), fs.files.contains("d/f.itm") ? 1U : 0U);
        if (!fs.created.empty()) {
            const std::string& name = fs.created.front();
            EXPECT_TRUE(name.starts_with("d/.f.itm.") && name.ends_with(".tmp")) << name;
            EXPECT_EQ(name.size(), std::string("d/.f.itm.").size() + 12 + 4) << name;
            // A new file asks for 0666 and leaves it to the umask to take bits away; a file that
            // was there passes on its own 0640.
            EXPECT_EQ(c.kind == K::Missing ? 0666U : 0640U, fs.permissions);
        }
    }
}

TEST(FileSystemTest, ANewFileThatLostItsNameStaysAndNoTakenNameIsWrittenOver) {
    MemoryFileSystem fs;
    fs.entry.kind = FileEntry::Kind::File;
    fs.files["d/f.itm"] = "old";
    // With NewFileKept the save still reports the error but must leave the temporary file alone,
    // as it may hold the only copy of the new text. The fake throws before moving, so the file is
    // found under the name it was created with.
    fs.fails["replace"] = Kind::NewFileKept;
    EXPECT_EQ("Cannot create file \"d/f.itm\". replace failed", errorOfSave(fs));
    ASSERT_EQ(1U, fs.created.size());
    EXPECT_EQ("new", fs.files[fs.created.front()]);

    // Every name taken: the save gives up with the system's text, and leaves nothing.
    MemoryFileSystem taken;
    taken.entry.kind = FileEntry::Kind::File;
    // Each create throws Exists here, so this also proves that the number of tries is limited: a
    // save that kept trying new names would not return.
    taken.fails["create"] = Kind::Exists;
    EXPECT_EQ("Cannot create file \"d/f.itm\". create failed", errorOfSave(taken));
}

TEST(FileSystemTest, ASaveRemovesOnlyTheTemporaryFilesOfItsOwnFile) {
    MemoryFileSystem fs;
    fs.entry.kind = FileEntry::Kind::File;
    const std::set<std::string> kept = {
        "d/f.itm",
        "d/.f.itm.0123456789AB.tmp",   // capital digits: not ours
        "d/.f.itm.0123456789a.tmp",    // one digit short
        "d/.f.itm.0123456789abc.tmp",  // one too many
        "d/.g.itm.0123456789ab.tmp",   // another file's
    };
    for (const std::string& path : kept) fs.files[path] = "x";
    fs.files["d/.f.itm.0123456789ab.tmp"] = "left by a killed save";
    EXPECT_EQ("", errorOfSave(fs));
    std::set<std::string> after;
    for (const auto& [path, bytes] : fs.files) after.insert(path);
    EXPECT_EQ(kept, after);
}

TEST(FileSystemTest, AReadStopsAtTheLimit) {
    for (const bool onDisk : {true, false}) {
        SCOPED_TRACE(onDisk ? "a file" : "a device");
        MemoryFileSystem fs;
        fs.entry.kind = onDisk ? FileEntry::Kind::File : FileEntry::Kind::Device;
        fs.files["d/f.itm"] = "some bytes";
        EXPECT_EQ("some bytes", readFile(fs, "d/f.itm"));
        // One byte over is the smallest size that must fail. The device handle says it is not on
        // disk, so both kinds of handle are tried against the same limit.
        fs.files["d/f.itm"] = std::string(kMaxFileBytes + 1, 'x');
        try {
            readFile(fs, "d/f.itm");
            ADD_FAILURE() << "read past the limit";
        } catch (const FileError& error) {
            EXPECT_EQ(textExceedsCapacityMessage("d/f.itm"), error.what());
        }
    }
    MemoryFileSystem fs;
    fs.fails["open"] = Kind::Failed;
    try {
        readFile(fs, "d/f.itm");
        ADD_FAILURE() << "read a file that does not open";
    } catch (const FileError& error) {
        EXPECT_EQ("Cannot open file \"d/f.itm\". open failed", std::string(error.what()));
    }
}

}  // namespace
}  // namespace dialdeck::keymap
