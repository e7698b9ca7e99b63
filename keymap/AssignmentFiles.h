#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "keymap/AssignmentBoxes.h"
#include "keymap/LineBuffer.h"
#include "keymap/TextFiles.h"

namespace dialdeck::keymap {

inline constexpr std::string_view kKeyNamesFile = "Items.itm";
inline constexpr std::string_view kAssignmentFile = "itemindex.itm";
inline constexpr std::string_view kDefaultsFile = "default.itm";

// The longest list of key names the boxes take; a real one has a few dozen.
inline constexpr std::size_t kMaxListItems = std::size_t{1} << 20;

// Reads and writes the assignment boxes: their list from "Items.itm", their texts from
// "itemindex.itm" or "default.itm" through the line buffer, and back to "itemindex.itm".
// A FileError ends an operation at once and reaches the caller; exhausted memory is reported the
// same way, as kTextExceedsCapacity or kUnableToInsertLine.
//
// Lines travel as bytes and show as displayText: a box the user did not change writes back its
// line's bytes exactly, whatever their encoding or length; a changed box writes its text in
// UTF-8, up to its first line break (one line per box), or the bytes of the list item it shows.
class AssignmentFiles {
  public:
    AssignmentFiles(TextFiles& files, AssignmentBoxes& boxes);

    // Every box offers the lines of "Items.itm", read once; box texts stay. On failure no list
    // changes.
    void LoadKeyNames();
    // Buffer and box texts from "itemindex.itm". On failure both keep what they held.
    void LoadAssignment();
    // Buffer and box texts from "default.itm"; nothing is written until the next save.
    void RestoreDefaults();
    // The boxes into lines 1 to 44 of the buffer, then the buffer to "itemindex.itm".
    // - A box past the buffer's last line that holds text first extends the buffer to line 44.
    // - An existing "itemindex.itm" that the buffer does not hold (never read, or read in vain)
    //   is read now, and only the boxes the user changed go into it; if it still cannot be read
    //   the save fails and the file is left alone.
    // A failed save changes nothing here: the next one starts from the same buffer.
    void SaveAssignment();

    const LineBuffer& lineBuffer() const { return buffer_; }
    // Whether the buffer holds the text of an assignment file (read at start, by default, at a
    // save).
    bool holdsFileText() const { return holdsFileText_; }

  private:
    void loadFrom(std::string_view name);
    std::string readLimited(std::string_view name);
    std::string bytesOf(const std::string& boxText) const;

    TextFiles& files_;
    AssignmentBoxes& boxes_;
    LineBuffer buffer_;
    bool holdsFileText_ = false;
    // What each box was given from the buffer; a box still showing it is unchanged.
    std::array<std::string, kBoxCount + 1> given_;
    // The bytes of the list items that are not UTF-8, by the text they show.
    std::map<std::string, std::string> itemBytes_;
};

}  // namespace dialdeck::keymap
