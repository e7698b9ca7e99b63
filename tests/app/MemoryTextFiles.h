#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "app/Form1.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "keymap/TextFiles.h"

namespace dialdeck::app::testing {

// Files in memory, with a log of reads, a count of writes and a switch that makes every write
// fail.
class MemoryTextFiles : public keymap::TextFiles {
  public:
    std::string readWhole(const std::string& name) override {
        reads.push_back(name);
        const auto found = files.find(name);
        if (found == files.end()) {
            throw keymap::FileError("Cannot open file \"/fake/" + name +
                                    "\". No such file or directory");
        }
        return found->second;
    }
    void writeWhole(const std::string& name, const std::string& bytes) override {
        if (failWrites) {
            throw keymap::FileError("Cannot create file \"/fake/" + name + "\". Permission denied");
        }
        files[name] = bytes;
        ++writes;
    }
    bool exists(const std::string& name) override { return files.count(name) != 0; }

    std::map<std::string, std::string> files;
    std::vector<std::string> reads;
    int writes = 0;
    bool failWrites = false;
};

inline std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

// Line 0, then box i's text in line i.
inline std::string assignmentFile(const std::string& header,
                                  const std::map<int, std::string>& boxTexts) {
    std::vector<std::string> lines{header};
    for (int box = 1; box <= keymap::kBoxCount; ++box) {
        const auto found = boxTexts.find(box);
        lines.push_back(found == boxTexts.end() ? std::string() : found->second);
    }
    return joinCrLf(lines);
}

struct ShownError {
    QString title;
    QString text;
};

// The key index whose key code a phone received.
inline int keyIndexOf(std::uint8_t keyCode) {
    for (std::uint8_t index = 0; index < phonekeys::kKeyIndexCount; ++index) {
        if (phonekeys::p2kCodeOf(phonekeys::KeyIndex{index}) == keyCode) return index;
    }
    return -1;
}

// A main window over files in memory and a virtual bus on a test clock. It records its error
// boxes instead of showing them, and the key indices that reach the virtual phone as clicks.
class FormFixture {
  public:
    FormFixture() {
        files.files["Items.itm"] = joinCrLf({"F1", "F2", "Num5", "Enter"});
        files.files["itemindex.itm"] = assignmentFile("saved", {{1, "F1"}, {44, "Enter"}});
        files.files["default.itm"] = assignmentFile("defaults", {{2, "F2"}});
    }

    // The window, with a phone in P2K mode that arrives after it and is opened by that arrival.
    TForm1& makeForm() {
        makeFormWithoutPhone();
        attachPhone();
        return *form;
    }

    // debugSink: where the items' reports go from the start.
    TForm1& makeFormWithoutPhone(session::DebugSink debugSink = {}) {
        form = std::make_unique<TForm1>(
            files, bus,
            [this](const QString& title, const QString& text) {
                errors.push_back({title, text});
            },
            std::move(debugSink));
        return *form;
    }

    sim::VirtualPhone& attachPhone() {
        sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
        phone.setListener([this](const sim::PhoneEvent& event) {
            if (event.kind == sim::PhoneEvent::Kind::Key) clicks.push_back(keyIndexOf(event.key));
        });
        bus.dispatchNotices();
        return phone;
    }

    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
    MemoryTextFiles files;
    std::vector<ShownError> errors;
    std::vector<int> clicks;
    std::unique_ptr<TForm1> form;  // made last, so it goes before the bus
};

}  // namespace dialdeck::app::testing
