#include "keymap/AssignmentFiles.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace dialdeck::keymap {

namespace {

// A box's edit field takes a pasted line break as it is; only the text before it is the box's
// line, so that every other line of the file stays where it was.
std::string_view firstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

[[noreturn]] void outOfMemory(std::string_view message) {
    throw FileError(std::string(message));
}

}  // namespace

AssignmentFiles::AssignmentFiles(TextFiles& files, AssignmentBoxes& boxes)
    : files_(files), boxes_(boxes) {}

std::string AssignmentFiles::readLimited(std::string_view name) {
    std::string text = files_.readWhole(std::string(name));
    if (text.size() > kMaxFileBytes) outOfMemory(kTextExceedsCapacity);
    return text;
}

void AssignmentFiles::LoadKeyNames() {
    try {
        const std::vector<std::string> lines = listItems(readLimited(kKeyNamesFile), kMaxListItems);
        std::vector<std::string> shown;
        shown.reserve(lines.size());
        std::map<std::string, std::string> bytes;
        for (const std::string& line : lines) {
            shown.push_back(files_.displayText(line));
            if (shown.back() != line) bytes.emplace(shown.back(), line);
        }
        boxes_.setListItems(shown);
        itemBytes_ = std::move(bytes);
    } catch (const std::bad_alloc&) {
        outOfMemory(kUnableToInsertLine);
    }
}

void AssignmentFiles::LoadAssignment() {
    loadFrom(kAssignmentFile);
}

void AssignmentFiles::RestoreDefaults() {
    loadFrom(kDefaultsFile);
}

void AssignmentFiles::loadFrom(std::string_view name) {
    try {
        LineBuffer buffer;
        buffer.fill(readLimited(name));
        std::array<std::string, kBoxCount + 1> given;
        for (int box = 1; box <= kBoxCount; ++box)
            given[box] = files_.displayText(buffer.line(box));
        for (int box = 1; box <= kBoxCount; ++box) boxes_.setBoxText(box, given[box]);
        buffer_ = std::move(buffer);
        given_ = std::move(given);
        holdsFileText_ = true;
    } catch (const std::bad_alloc&) {
        outOfMemory(kTextExceedsCapacity);
    }
}

std::string AssignmentFiles::bytesOf(const std::string& boxText) const {
    const std::string_view line = firstLine(boxText);
    const auto item = itemBytes_.find(std::string(line));
    return item != itemBytes_.end() ? item->second : std::string(line);
}

void AssignmentFiles::SaveAssignment() {
    const std::string name(kAssignmentFile);
    try {
        LineBuffer next = buffer_;
        // What the user sees in the boxes goes into the user's file, not over it.
        if (!holdsFileText_ && files_.exists(name)) next.fill(readLimited(name));

        std::array<std::string, kBoxCount + 1> texts;
        bool filledPastTheEnd = false;
        for (int box = 1; box <= kBoxCount; ++box) {
            texts[box] = boxes_.boxText(box);
            if (box >= next.lineCount() && !firstLine(texts[box]).empty()) filledPastTheEnd = true;
        }
        if (filledPastTheEnd) next.extendTo(kBoxCount + 1);
        for (int box = 1; box <= kBoxCount; ++box) {
            if (texts[box] != given_[box]) next.replaceLine(box, bytesOf(texts[box]));
        }

        files_.writeWhole(name, next.text());
        buffer_ = std::move(next);
        given_ = std::move(texts);
        holdsFileText_ = true;
    } catch (const std::bad_alloc&) {
        outOfMemory(kTextExceedsCapacity);
    }
}

}  // namespace dialdeck::keymap
