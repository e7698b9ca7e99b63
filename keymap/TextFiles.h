#pragma once

#include <stdexcept>
#include <string>

namespace dialdeck::keymap {

// A file error as the user sees it: what() is the whole message, such as
// Cannot open file "/home/me/Items.itm". No such file or directory
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The files of the current directory, named by bare names.
class TextFiles {
  public:
    virtual ~TextFiles() = default;
    // The whole file, bytes unchanged. Throws FileError "Cannot open file ..." on failure.
    virtual std::string readWhole(const std::string& name) = 0;
    // Replaces the file's content atomically: the old file stays whole if the write fails.
    // Throws FileError "Cannot create file ..." on failure.
    virtual void writeWhole(const std::string& name, const std::string& bytes) = 0;
    virtual bool exists(const std::string& name) = 0;
};

}  // namespace dialdeck::keymap
