#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dialdeck::keymap {

// The lines of a file's text. A CR LF pair, a lone CR and a lone LF each end a line, so LF CR is
// two breaks. A text with n breaks has n + 1 lines; the last is empty when the text ends in a
// break.
std::vector<std::string> splitLines(std::string_view text);

// The lines of a file as a drop-down list takes them: a break after the last line adds no empty
// item, and an empty file gives no items.
std::vector<std::string> listItems(std::string_view text);

// The text of the assignment file last read, kept line by line so that a save can replace the
// box lines and hand everything else back unchanged.
class LineBuffer {
  public:
    // Replaces the whole text; every line break becomes CR LF.
    void fill(std::string_view fileText);

    // Never below 1: an empty buffer has line 0, and a text ending in a break has an empty line
    // after it.
    int lineCount() const { return static_cast<int>(lines_.size()); }

    // A line the buffer does not have reads as empty.
    std::string line(int index) const;

    // A line the buffer does not have is not created: the replacement is dropped.
    void replaceLine(int index, std::string_view text);

    // The text to write: lines joined by CR LF, nothing added after the last.
    std::string text() const;

  private:
    bool has(int index) const { return index >= 0 && index < lineCount(); }

    std::vector<std::string> lines_{std::string{}};
};

}  // namespace dialdeck::keymap
