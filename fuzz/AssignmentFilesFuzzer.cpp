// The line buffer and the assignment file's load and save round trip, fed with any bytes: the
// file's text (also as the list of key names), then the texts the boxes get before the save.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Check.h"
#include "keymap/AssignmentFiles.h"
#include "keymap/LineBuffer.h"
#include "utf8/Utf8.h"

namespace {

using namespace dialdeck::keymap;

class Boxes : public AssignmentBoxes {
  public:
    std::string boxText(int box) const override { return texts.at(static_cast<std::size_t>(box)); }
    void setBoxText(int box, const std::string& text) override {
        texts.at(static_cast<std::size_t>(box)) = text;
    }
    void setListItems(const std::vector<std::string>& list) override { items = list; }
    int pickedItem(int box) const override {
        const auto found = picked.find(box);
        return found == picked.end() ? -1 : found->second;
    }

    std::array<std::string, kBoxCount + 1> texts;
    std::vector<std::string> items;
    std::map<int, int> picked;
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
    std::string original = input.ConsumeRandomLengthString(1 << 16);
    // Files with a byte order mark are decoded first; here the bytes are the text.
    for (const std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        if (std::string_view(original).starts_with(mark)) original.insert(0, "#");
    }
    const std::vector<std::string> lines = splitLines(original);
    const std::size_t lineCount = lines.size();
    auto lineOf = [&](std::size_t i) { return i < lineCount ? lines[i] : std::string(); };

    Files files;
    files.files[std::string(kAssignmentFile)] = original;
    files.files[std::string(kKeyNamesFile)] = original;
    Boxes boxes;
    AssignmentFiles assignment(files, boxes);
    assignment.LoadKeyNames();
    assignment.LoadAssignment();

    // The list is the file's lines less a final empty one, as shown; box i shows line i.
    std::vector<std::string> items = lines;
    if (items.back().empty()) items.pop_back();
    check(boxes.items.size() == items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        check(boxes.items[i] == listText(items[i], kMaxListItemChars));
        check(dialdeck::utf8::isValid(boxes.items[i]));
    }
    check(assignment.lineBuffer().lineCount() == static_cast<int>(lineCount));
    std::array<std::string, kBoxCount + 1> shown;
    for (int box = 1; box <= kBoxCount; ++box) {
        const auto i = static_cast<std::size_t>(box);
        shown[i] = displayText(lineOf(i));
        check(boxes.texts[i] == shown[i]);
    }

    // Any texts, line breaks and zero bytes included, or a list item.
    for (int box = 1; box <= kBoxCount && input.remaining_bytes() > 0; ++box) {
        const auto i = static_cast<std::size_t>(box);
        if (!input.ConsumeBool()) continue;
        if (!items.empty() && input.ConsumeBool()) {
            const std::size_t item = input.ConsumeIntegralInRange<std::size_t>(0, items.size() - 1);
            boxes.texts[i] = boxes.items[item];
            boxes.picked[box] = static_cast<int>(item);
        } else {
            boxes.texts[i] = input.ConsumeRandomLengthString(64);
        }
    }
    // What each box puts into its line: nothing when left alone; a picked item's bytes; else its
    // text up to the first line break.
    std::array<bool, kBoxCount + 1> changed{};
    std::array<std::string, kBoxCount + 1> expected;
    for (int box = 1; box <= kBoxCount; ++box) {
        const auto i = static_cast<std::size_t>(box);
        const auto picked = boxes.picked.find(box);
        if (picked != boxes.picked.end()) {
            expected[i] = items[static_cast<std::size_t>(picked->second)];
            changed[i] = boxes.texts[i] != shown[i] || expected[i] != boxes.texts[i];
        } else {
            expected[i] = firstLine(boxes.texts[i]);
            changed[i] = boxes.texts[i] != shown[i];
        }
    }
    assignment.SaveAssignment();
    const std::string saved = files.files[std::string(kAssignmentFile)];
    const std::vector<std::string> savedLines = splitLines(saved);

    // The file grows to line 44 only for a changed box past its end that holds text, and it is
    // written only where a line differs.
    bool grows = false;
    bool differs = false;
    for (std::size_t i = 1; i <= kBoxCount; ++i) {
        if (!changed[i]) continue;
        if (i >= lineCount)
            grows |= !firstLine(boxes.texts[i]).empty();
        else
            differs |= expected[i] != lines[i];
    }
    if (!grows && !differs) {
        check(saved == original);
        return 0;
    }
    const std::size_t savedCount = grows ? kBoxCount + 1 : lineCount;
    check(savedLines.size() == savedCount);
    check(saved == joinCrLf(savedLines));
    check(savedLines[0] == lines[0]);
    for (std::size_t i = kBoxCount + 1; i < lineCount; ++i) check(savedLines[i] == lines[i]);
    for (int box = 1; box <= kBoxCount; ++box) {
        const auto i = static_cast<std::size_t>(box);
        if (i >= savedCount) continue;
        check(savedLines[i] == (changed[i] ? expected[i] : lineOf(i)));
    }

    // A second start shows the saved lines, and saving them unchanged changes no byte.
    Boxes again;
    AssignmentFiles reread(files, again);
    reread.LoadAssignment();
    for (int box = 1; box <= kBoxCount; ++box) {
        const auto i = static_cast<std::size_t>(box);
        check(again.texts[i] == displayText(i < savedCount ? savedLines[i] : std::string()));
    }
    reread.SaveAssignment();
    check(files.files[std::string(kAssignmentFile)] == saved);
    return 0;
}
