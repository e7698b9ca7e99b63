#include "keymap/AssignmentFiles.h"

#include <array>
#include <string>
#include <vector>

namespace dialdeck::keymap {

namespace {

// A box's edit field takes a pasted line break as it is; only the text before it is the box's
// line, so that every other line of the file stays where it was.
std::string_view FirstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

AssignmentFiles::AssignmentFiles(TextFiles& files, AssignmentBoxes& boxes)
    : files_(files), boxes_(boxes) {}

void AssignmentFiles::LoadKeyNames() {
    // Each box reads the file anew, but the lists change only once every read has worked.
    std::array<std::vector<std::string>, kBoxCount> lists;
    for (auto& list : lists) list = listItems(files_.readWhole(std::string(kKeyNamesFile)));
    for (int box = 1; box <= kBoxCount; ++box) {
        boxes_.setBoxItems(box, lists[static_cast<std::size_t>(box - 1)]);
    }
}

void AssignmentFiles::LoadAssignment() {
    loadFrom(kAssignmentFile);
}

void AssignmentFiles::RestoreDefaults() {
    loadFrom(kDefaultsFile);
}

void AssignmentFiles::loadFrom(std::string_view name) {
    const std::string text = files_.readWhole(std::string(name));
    buffer_.fill(text);
    holdsFileText_ = true;
    for (int box = 1; box <= kBoxCount; ++box) boxes_.setBoxText(box, buffer_.line(box));
}

void AssignmentFiles::SaveAssignment() {
    for (int box = 1; box <= kBoxCount; ++box)
        buffer_.replaceLine(box, FirstLine(boxes_.boxText(box)));
    const std::string name(kAssignmentFile);
    if (!holdsFileText_ && files_.exists(name)) return;
    files_.writeWhole(name, buffer_.text());
}

}  // namespace dialdeck::keymap
