#pragma once

#include <string_view>

#include "keymap/AssignmentBoxes.h"
#include "keymap/LineBuffer.h"
#include "keymap/TextFiles.h"

namespace dialdeck::keymap {

inline constexpr std::string_view kKeyNamesFile = "Items.itm";
inline constexpr std::string_view kAssignmentFile = "itemindex.itm";
inline constexpr std::string_view kDefaultsFile = "default.itm";

// Reads and writes the assignment boxes: their lists from "Items.itm", their texts from
// "itemindex.itm" or "default.itm" through the line buffer, and back to "itemindex.itm".
// A FileError ends an operation at once and reaches the caller.
class AssignmentFiles {
  public:
    AssignmentFiles(TextFiles& files, AssignmentBoxes& boxes);

    // Every box offers the lines of "Items.itm"; box texts stay. On failure no list changes.
    void LoadKeyNames();
    // Buffer and box texts from "itemindex.itm". On failure both keep what they held.
    void LoadAssignment();
    // Buffer and box texts from "default.itm"; nothing is written until the next save.
    void RestoreDefaults();
    // Box texts into lines 1 to 44 of the buffer (a text with a line break up to the break), then
    // the buffer to "itemindex.itm". An existing "itemindex.itm" is left alone while the buffer
    // holds no file's text, so a start that could not read it never ends by emptying it.
    void SaveAssignment();

    const LineBuffer& lineBuffer() const { return buffer_; }
    // Whether the buffer holds the text of an assignment file (read at start or by default).
    bool holdsFileText() const { return holdsFileText_; }

  private:
    void loadFrom(std::string_view name);

    TextFiles& files_;
    AssignmentBoxes& boxes_;
    LineBuffer buffer_;
    bool holdsFileText_ = false;
};

}  // namespace dialdeck::keymap
