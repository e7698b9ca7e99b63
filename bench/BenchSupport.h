#pragma once

// What the benchmarks share: files in memory filled from the shipped data, boxes holding the
// shipped default assignment, and the keypad's key index per button.

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "keymap/AssignmentBoxes.h"
#include "keymap/LineBuffer.h"
#include "keymap/TextFiles.h"
#include "keymap/VirtualKeys.h"
#include "phonekeys/PhoneKeys.h"

namespace dialdeck::bench {

// A shipped file of data/.
inline std::string shippedFile(const std::string& name) {
    std::ifstream in(std::string(DIALDECK_DATA_DIR) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing data file " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MemoryFiles : public keymap::TextFiles {
  public:
    // "Items.itm" and "default.itm" as shipped, and the default assignment saved as the user's.
    MemoryFiles() {
        files["Items.itm"] = shippedFile("Items.itm");
        files["default.itm"] = shippedFile("default.itm");
        files["itemindex.itm"] = files["default.itm"];
    }
    std::string readWhole(const std::string& name) override {
        const auto found = files.find(name);
        if (found == files.end()) throw keymap::FileError("Cannot open file \"" + name + "\"");
        return found->second;
    }
    void writeWhole(const std::string& name, const std::string& bytes) override {
        files[name] = bytes;
    }
    bool exists(const std::string& name) override { return files.count(name) != 0; }

    std::map<std::string, std::string> files;
};

// The 44 boxes holding the shipped default assignment.
class DefaultBoxes : public keymap::AssignmentBoxes {
  public:
    DefaultBoxes() {
        const std::vector<std::string> lines = keymap::splitLines(shippedFile("default.itm"));
        for (int box = 1; box <= keymap::kBoxCount && box < static_cast<int>(lines.size()); ++box) {
            texts[static_cast<std::size_t>(box)] = lines[static_cast<std::size_t>(box)];
        }
    }
    std::string boxText(int box) const override { return texts.at(static_cast<std::size_t>(box)); }
    void setBoxText(int box, const std::string& text) override {
        texts.at(static_cast<std::size_t>(box)) = text;
    }
    void setListItems(const std::vector<std::string>&) override {}

    std::array<std::string, keymap::kBoxCount + 1> texts;
};

// The key index each keypad button sends, by SpeedButton number.
inline constexpr std::array<phonekeys::KeyIndex, phonekeys::kPhoneKeyCount + 1> kButtonKeyIndex =
    [] {
        std::array<phonekeys::KeyIndex, phonekeys::kPhoneKeyCount + 1> indices{};
        for (const phonekeys::PhoneKey& key : phonekeys::kPhoneKeys) {
            indices[static_cast<std::size_t>(key.speedButton)] = key.keyIndex;
        }
        return indices;
    }();

// Num5: "Num5" is the Key box of row Five in the default assignment; SpeedButton12, key index 5.
inline constexpr std::uint16_t kBenchKey = keymap::vk::VK_NUMPAD0 + 5;

}  // namespace dialdeck::bench
