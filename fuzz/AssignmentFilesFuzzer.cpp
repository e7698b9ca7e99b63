// The line buffer and the assignment file's load and save round trip, fed with any bytes: the
// file's text, then the texts the boxes get before the save.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Check.h"
#include "keymap/AssignmentFiles.h"
#include "keymap/LineBuffer.h"

namespace {

using namespace dialdeck::keymap;

class Boxes : public AssignmentBoxes {
  public:
    std::string boxText(int box) const override { return texts.at(static_cast<std::size_t>(box)); }
    void setBoxText(int box, const std::string& text) override {
        texts.at(static_cast<std::size_t>(box)) = text;
    }
    void setBoxItems(int box, const std::vector<std::string>& list) override {
        items.at(static_cast<std::size_t>(box)) = list;
    }

    std::array<std::string, kBoxCount + 1> texts;
    std::array<std::vector<std::string>, kBoxCount + 1> items;
};

class Files : public TextFiles {
  public:
    std::string readWhole(const std::string& name) override {
        const auto found = files.find(name);
        if (found == files.end()) throw FileError("Cannot open file \"" + name + "\"");
        return found->second;
    }
    void writeWhole(const std::string& name, const std::string& bytes) override {
        files[name] = bytes;
    }
    bool exists(const std::string& name) override { return files.count(name) != 0; }

    std::map<std::string, std::string> files;
};

std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i != 0 ? "\r\n" : "") + lines[i];
    return text;
}

// What a box's line becomes in the file: its text up to the first line break.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string original = input.ConsumeRandomLengthString(1 << 16);
    const std::vector<std::string> lines = splitLines(original);
    const std::size_t lineCount = lines.size();

    Files files;
    files.files[std::string(kAssignmentFile)] = original;
    files.files[std::string(kKeyNamesFile)] = original;
    Boxes boxes;
    AssignmentFiles assignment(files, boxes);
    assignment.LoadKeyNames();
    assignment.LoadAssignment();

    // The lists are the file's lines less a final empty one; box i holds line i.
    std::vector<std::string> items = lines;
    if (items.back().empty()) items.pop_back();
    check(assignment.lineBuffer().lineCount() == static_cast<int>(lineCount));
    for (int box = 1; box <= kBoxCount; ++box) {
        const auto i = static_cast<std::size_t>(box);
        check(boxes.items[i] == items);
        check(boxes.texts[i] == (i < lineCount ? lines[i] : std::string()));
    }

    // Any texts, line breaks and zero bytes included.
    for (int box = 1; box <= kBoxCount && input.remaining_bytes() > 0; ++box) {
        if (input.ConsumeBool()) {
            boxes.texts[static_cast<std::size_t>(box)] = input.ConsumeRandomLengthString(64);
        }
    }
    assignment.SaveAssignment();
    const std::string saved = files.files[std::string(kAssignmentFile)];
    const std::vector<std::string> savedLines = splitLines(saved);

    // As many lines as were read, every break CR LF, line 0 and lines 45 on byte for byte, and
    // the boxes' lines where the file has them.
    check(savedLines.size() == lineCount);
    check(saved == joinCrLf(savedLines));
    check(savedLines[0] == lines[0]);
    for (std::size_t i = kBoxCount + 1; i < lineCount; ++i) check(savedLines[i] == lines[i]);
    for (int box = 1; box <= kBoxCount; ++box) {
        const auto i = static_cast<std::size_t>(box);
        if (i < lineCount) check(savedLines[i] == firstLine(boxes.texts[i]));
    }

    // A second start reads the boxes back, and saving them unchanged changes no byte.
    Boxes again;
    AssignmentFiles reread(files, again);
    reread.LoadAssignment();
    for (int box = 1; box <= kBoxCount; ++box) {
        const auto i = static_cast<std::size_t>(box);
        check(again.texts[i] == (i < lineCount ? firstLine(boxes.texts[i]) : std::string()));
    }
    reread.SaveAssignment();
    check(files.files[std::string(kAssignmentFile)] == saved);
    return 0;
}
