#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "keymap/AssignmentBoxes.h"
#include "keymap/TextFiles.h"

namespace dialdeck::keymap::testing {

// The 44 boxes, numbered 1 to 44 as in the window.
class FakeBoxes : public AssignmentBoxes {
  public:
    std::string boxText(int box) const override { return texts.at(checked(box)); }
    void setBoxText(int box, const std::string& text) override { texts.at(checked(box)) = text; }
    void setListItems(const std::vector<std::string>& list) override {
        items = list;
        ++itemSets;
    }
    int pickedItem(int box) const override {
        const auto found = picked.find(box);
        return found != picked.end() &&
                       items.at(static_cast<std::size_t>(found->second)) == texts.at(checked(box))
                   ? found->second
                   : -1;
    }

    // The user picks list item `item` in the box.
    void pick(int box, int item) {
        texts.at(checked(box)) = items.at(static_cast<std::size_t>(item));
        picked[box] = item;
    }

    void setAllTexts(const std::string& prefix) {
        for (int box = 1; box <= kBoxCount; ++box) texts.at(box) = prefix + std::to_string(box);
    }

    std::array<std::string, kBoxCount + 1> texts;
    std::vector<std::string> items;  // the one list every box offers
    int itemSets = 0;
    std::map<int, int> picked;  // by box, while its text is still that item's

  private:
    static std::size_t checked(int box) {
        if (box < 1 || box > kBoxCount) throw std::out_of_range("box " + std::to_string(box));
        return static_cast<std::size_t>(box);
    }
};

// Files in memory, with failures on demand; messages shaped like the real ones.
class MemoryFiles : public TextFiles {
  public:
    std::string readWhole(const std::string& name) override {
        ++reads[name];
        if (unreadable.count(name) || !files.count(name) ||
            (failReadsAfter >= 0 && reads[name] > failReadsAfter)) {
            throw FileError("Cannot open file \"/home/u/" + name + "\". No such file or directory");
        }
        return files.at(name);
    }
    void writeWhole(const std::string& name, const std::string& bytes) override {
        ++writes;
        if (unwritable.count(name)) {
            throw FileError("Cannot create file \"/home/u/" + name + "\". Permission denied");
        }
        files[name] = bytes;
    }
    bool exists(const std::string& name) override { return files.count(name) != 0; }
    // Any change of the bytes is a new stamp, as another program's write would be.
    std::optional<FileStamp> stampOf(const std::string& name) override {
        const auto found = files.find(name);
        if (found == files.end() || !stamps) return std::nullopt;
        return FileStamp{1, std::hash<std::string>{}(found->second), found->second.size(), 0};
    }
    std::string fullPath(const std::string& name) const override { return "/home/u/" + name; }

    std::map<std::string, std::string> files;
    bool stamps = true;  // false: files that cannot tell one state from another
    std::set<std::string> unreadable;
    std::set<std::string> unwritable;
    std::map<std::string, int> reads;
    int failReadsAfter = -1;  // a read of one name beyond this many fails
    int writes = 0;
};

// The message of the FileError an operation raises.
template <typename Operation>
std::string errorOf(Operation operation) {
    try {
        operation();
    } catch (const FileError& e) {
        return e.what();
    }
    return "<no error>";
}

// Lines joined by CR LF, with nothing after the last.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// Line 0, the 44 box lines "<prefix><i>", and the lines after them.
inline std::vector<std::string> assignmentLines(const std::string& line0, const std::string& prefix,
                                                const std::vector<std::string>& after = {}) {
    std::vector<std::string> lines{line0};
    for (int box = 1; box <= kBoxCount; ++box) lines.push_back(prefix + std::to_string(box));
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
}

}  // namespace dialdeck::keymap::testing
