#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keymap/AssignmentBoxes.h"

namespace dialdeck::keymap {

// The lines of a file's text. A CR LF pair, a lone CR and a lone LF each end a line, so LF CR is
// two breaks. A text with n breaks has n + 1 lines; the last is empty when the text ends in a
// break.
std::vector<std::string> splitLines(std::string_view text);

// The lines of a file as a drop-down list takes them: a break after the last line adds no empty
// item, and an empty file gives no items. More than maxItems items fail with
// kUnableToInsertLine before any is made.
std::vector<std::string> listItems(std::string_view text, std::size_t maxItems = SIZE_MAX);

// A line as a box shows it, in UTF-8: the line itself where it is valid UTF-8, otherwise each
// byte as its Windows-1252 character (the five bytes that code page leaves out as the control
// characters of the same number), so that no byte goes unseen.
std::string displayText(std::string_view line);
// What a drop-down list shows of a line: the line itself where it is valid UTF-8, otherwise what
// `show` makes of it (displayText, or the system's code page where the host has one), cut after
// maxChars characters with "…" after them, so that a very long line costs the list no more than
// a short one.
std::string listText(std::string_view line, std::size_t maxChars,
                     const std::function<std::string(std::string_view)>& show = displayText);

// The text of the assignment file last read, kept so that a save replaces the box lines and
// hands everything else back unchanged. Lines 0 to kLinesKept - 1 are kept one by one; the
// lines after them are only ever passed through, so they are kept as one text.
class LineBuffer {
  public:
    // Line 0 and a line for each box.
    static constexpr int kLinesKept = kBoxCount + 1;

    // Replaces the whole text; every line break becomes CR LF.
    void fill(std::string_view fileText);

    // Never below 1: an empty buffer has line 0, and a text ending in a break has an empty line
    // after it.
    int lineCount() const;

    // A line the buffer does not have reads as empty.
    std::string line(int index) const;

    // A line the buffer does not have is not created, and one past the kept lines is not
    // replaced: the replacement is dropped. True when the line now differs from before.
    bool replaceLine(int index, std::string_view text);

    // Adds empty lines until the buffer has `count` lines (at most kLinesKept). True when it
    // added any.
    bool extendTo(int count);

    // The text to write: lines joined by CR LF, nothing added after the last.
    std::string text() const;

  private:
    bool kept(int index) const { return index >= 0 && index < static_cast<int>(lines_.size()); }

    std::vector<std::string> lines_{std::string{}};
    // The text after the break that ends line kLinesKept - 1, breaks already CR LF; there is
    // such a text (possibly empty) exactly when that break exists.
    bool hasRest_ = false;
    std::string rest_;
    int restLines_ = 0;
};

}  // namespace dialdeck::keymap
