#include "keymap/AssignmentFiles.h"

#include <functional>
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

}  // namespace

AssignmentFiles::AssignmentFiles(TextFiles& files, AssignmentBoxes& boxes)
    : files_(files), boxes_(boxes) {}

DecodedText AssignmentFiles::readText(std::string_view name, std::optional<FileStamp>* stamp) {
    const std::string bare(name);
    std::optional<FileStamp> before;
    if (stamp != nullptr) before = files_.stampOf(bare);
    std::string bytes;
    try {
        bytes = files_.readWhole(bare);
    } catch (const FileError& error) {
        // The files may not name the file in their memory message.
        if (std::string_view(error.what()) == kTextExceedsCapacity) {
            throw FileError(textExceedsCapacityMessage(files_.fullPath(bare)));
        }
        throw;
    }
    if (bytes.size() > kMaxFileBytes) {
        throw FileError(textExceedsCapacityMessage(files_.fullPath(bare)));
    }
    if (stamp != nullptr) {
        // A file that changed while it was read has no stamp: the close reads it again.
        const std::optional<FileStamp> after = files_.stampOf(bare);
        const bool steady = before && after && *before == *after && after->size == bytes.size();
        *stamp = steady ? after : std::nullopt;
    }
    return decodeText(std::move(bytes));
}

void AssignmentFiles::LoadKeyNames() {
    const std::string name(kKeyNamesFile);
    try {
        DecodedText decoded = readText(name);
        std::vector<std::string> lines;
        try {
            lines = listItems(decoded.text, kMaxListItems);
        } catch (const FileError&) {
            throw FileError(unableToInsertLineMessage(files_.fullPath(name)));
        }
        decoded.text.clear();
        decoded.text.shrink_to_fit();
        std::vector<std::string> shown;
        shown.reserve(lines.size());
        std::map<int, std::string> bytes;
        const std::function<std::string(std::string_view)> show = [this](std::string_view line) {
            return files_.displayText(line);
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            shown.push_back(listText(lines[i], kMaxListItemChars, show));
            if (shown.back() != lines[i]) bytes.emplace(static_cast<int>(i), std::move(lines[i]));
        }
        boxes_.setListItems(shown);
        itemBytes_ = std::move(bytes);
    } catch (const std::bad_alloc&) {
        throw FileError(unableToInsertLineMessage(files_.fullPath(name)));
    }
}

void AssignmentFiles::LoadAssignment() {
    loadFrom(kAssignmentFile, false);
}

void AssignmentFiles::RestoreDefaults() {
    loadFrom(kDefaultsFile, true);
}

void AssignmentFiles::loadFrom(std::string_view name, bool defaults) {
    try {
        std::optional<FileStamp> stamp;
        const DecodedText decoded = readText(name, defaults ? nullptr : &stamp);
        // Empty defaults would empty every box and, at the close, the user's other lines.
        if (defaults && decoded.text.empty()) {
            throw FileError(holdsNoAssignmentMessage(files_.fullPath(std::string(name))));
        }
        LineBuffer buffer;
        buffer.fill(decoded.text);
        std::array<std::string, kBoxCount + 1> given;
        for (int box = 1; box <= kBoxCount; ++box)
            given[box] = files_.displayText(buffer.line(box));
        for (int box = 1; box <= kBoxCount; ++box) boxes_.setBoxText(box, given[box]);
        buffer_ = std::move(buffer);
        given_ = std::move(given);
        text_ = FileText{decoded.encoding, decoded.oddByte, stamp};
        holdsFileText_ = true;
        defaultsTaken_ = defaults;
    } catch (const std::bad_alloc&) {
        throw FileError(textExceedsCapacityMessage(files_.fullPath(std::string(name))));
    }
}

bool AssignmentFiles::changed(int box, const std::string& boxText) const {
    if (defaultsTaken_ || boxText != given_[box]) return true;
    // A picked item may show as the given text and still be other bytes.
    const int picked = boxes_.pickedItem(box);
    return picked >= 0 && itemBytes_.count(picked) != 0;
}

std::string AssignmentFiles::bytesOf(int box, const std::string& boxText) const {
    const int picked = boxes_.pickedItem(box);
    if (picked >= 0) {
        const auto item = itemBytes_.find(picked);
        if (item != itemBytes_.end()) return item->second;
    }
    return std::string(firstLine(boxText));
}

void AssignmentFiles::SaveAssignment() {
    const std::string name(kAssignmentFile);
    try {
        std::array<std::string, kBoxCount + 1> texts;
        std::array<bool, kBoxCount + 1> changes{};
        bool anyChange = false;
        for (int box = 1; box <= kBoxCount; ++box) {
            texts[box] = boxes_.boxText(box);
            changes[box] = changed(box, texts[box]);
            anyChange = anyChange || changes[box];
        }
        // Nothing to save: the file, or its absence, stays exactly as it is.
        if (!anyChange) return;

        LineBuffer next = buffer_;
        FileText nextText = text_;
        if (!defaultsTaken_) {
            // The boxes go into the file as it is now, not over what another program wrote.
            const std::optional<FileStamp> now = files_.stampOf(name);
            const bool asRead = holdsFileText_ && text_.stamp && now && *now == *text_.stamp;
            if (!asRead && files_.exists(name)) {
                std::optional<FileStamp> stamp;
                const DecodedText decoded = readText(name, &stamp);
                next.fill(decoded.text);
                nextText = FileText{decoded.encoding, decoded.oddByte, stamp};
            }
        }

        bool differs = defaultsTaken_;
        bool filledPastTheEnd = false;
        for (int box = 1; box <= kBoxCount; ++box) {
            if (changes[box] && box >= next.lineCount() && !firstLine(texts[box]).empty())
                filledPastTheEnd = true;
        }
        if (filledPastTheEnd) differs = next.extendTo(kBoxCount + 1) || differs;
        for (int box = 1; box <= kBoxCount; ++box) {
            if (changes[box]) differs = next.replaceLine(box, bytesOf(box, texts[box])) || differs;
        }

        if (differs) {
            const std::string bytes = encodeText(next.text(), nextText.encoding, nextText.oddByte);
            // The next start could not read it back.
            if (bytes.size() > kMaxFileBytes) {
                throw FileError(textExceedsCapacityMessage(files_.fullPath(name)));
            }
            files_.writeWhole(name, bytes);
            nextText.stamp = files_.stampOf(name);
        }
        buffer_ = std::move(next);
        text_ = std::move(nextText);
        given_ = std::move(texts);
        holdsFileText_ = true;
        defaultsTaken_ = false;
    } catch (const std::bad_alloc&) {
        throw FileError(textExceedsCapacityMessage(files_.fullPath(name)));
    }
}

}  // namespace dialdeck::keymap
