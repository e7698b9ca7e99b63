#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "keymap/AssignmentBoxes.h"
#include "keymap/LineBuffer.h"
#include "keymap/TextEncoding.h"
#include "keymap/TextFiles.h"

namespace dialdeck::keymap {

inline constexpr std::string_view kKeyNamesFile = "Items.itm";
inline constexpr std::string_view kAssignmentFile = "itemindex.itm";
inline constexpr std::string_view kDefaultsFile = "default.itm";

// The longest list of key names the boxes take; a real one has a few dozen.
inline constexpr std::size_t kMaxListItems = std::size_t{1} << 20;
// How many characters of an item a drop-down list shows; a longer item shows cut, with "…", and
// keeps its whole bytes for a box that picks it.
inline constexpr std::size_t kMaxListItemChars = 200;

// Reads and writes the assignment boxes: their list from "Items.itm", their texts from
// "itemindex.itm" or "default.itm" through the line buffer, and back to "itemindex.itm".
// A FileError ends an operation at once and reaches the caller; exhausted memory is reported the
// same way, as kTextExceedsCapacity or kUnableToInsertLine with the file's name.
//
// A file with a byte order mark (UTF-8, UTF-16 LE or BE) is read as that text and written back
// in the same encoding with its mark. Lines travel as bytes and show as displayText: a box the
// user did not change writes back its line's bytes exactly, whatever their encoding or length; a
// changed box writes its text in UTF-8 up to its first line break (one line per box), or the
// bytes of the list item the user picked.
class AssignmentFiles {
  public:
    AssignmentFiles(TextFiles& files, AssignmentBoxes& boxes);

    // Every box offers the lines of "Items.itm", read once; box texts stay. On failure no list
    // changes.
    void LoadKeyNames();
    // Buffer and box texts from "itemindex.itm". On failure both keep what they held.
    void LoadAssignment();
    // Buffer and box texts from "default.itm"; nothing is written until the next save, which
    // counts every box as changed. A "default.itm" without any text changes nothing.
    void RestoreDefaults();
    // The boxes the user changed into lines 1 to 44, then the text to "itemindex.itm".
    // - Nothing changed (no box, no "By default"): nothing is written.
    // - The text they go into is the buffer while "itemindex.itm" is still the file that was read
    //   (same stamp); otherwise the file as it is now, read again, so that another program's
    //   lines stay. A file that is gone takes the buffer; one that cannot be read fails the save
    //   and is left alone.
    // - A changed box past the text's last line extends it to line 44.
    // - A file that would be larger than kMaxFileBytes is not written: kTextExceedsCapacity.
    // A failed save changes nothing here: the next one starts from the same state.
    void SaveAssignment();

    const LineBuffer& lineBuffer() const { return buffer_; }
    // Whether the buffer holds the text of an assignment file (read at start, by default, at a
    // save).
    bool holdsFileText() const { return holdsFileText_; }
    // The encoding the next save writes in.
    TextEncoding encoding() const { return text_.encoding; }

  private:
    // The buffer's text as a file: where it came from and how to give it back its bytes.
    struct FileText {
        TextEncoding encoding = TextEncoding::Bytes;
        std::string oddByte;
        std::optional<FileStamp> stamp;  // the file's, when it was read unchanged
    };

    void loadFrom(std::string_view name, bool defaults);
    DecodedText readText(std::string_view name, std::optional<FileStamp>* stamp = nullptr);
    std::string bytesOf(int box, const std::string& boxText) const;
    bool changed(int box, const std::string& boxText) const;

    TextFiles& files_;
    AssignmentBoxes& boxes_;
    LineBuffer buffer_;
    FileText text_;
    bool holdsFileText_ = false;
    // "By default" since the last save: every box counts as changed.
    bool defaultsTaken_ = false;
    // What each box was given from the buffer; a box still showing it is unchanged. This is the
    // one record of what the user changed.
    std::array<std::string, kBoxCount + 1> given_;
    // The bytes of the list items that show other than they are (another code page, cut), by
    // their place in the list.
    std::map<int, std::string> itemBytes_;
};

}  // namespace dialdeck::keymap
