#include "keymap/LineBuffer.h"

#include <cstddef>

namespace dialdeck::keymap {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c != '\r' && c != '\n') {
            ++at;
            continue;
        }
        lines.emplace_back(text.substr(start, at - start));
        // Only CR LF pairs up; LF CR is two breaks.
        at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        start = at;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<std::string> listItems(std::string_view text) {
    std::vector<std::string> items = splitLines(text);
    if (items.back().empty()) items.pop_back();
    return items;
}

void LineBuffer::fill(std::string_view fileText) {
    lines_ = splitLines(fileText);
}

std::string LineBuffer::line(int index) const {
    return has(index) ? lines_[static_cast<std::size_t>(index)] : std::string{};
}

void LineBuffer::replaceLine(int index, std::string_view text) {
    if (has(index)) lines_[static_cast<std::size_t>(index)] = text;
}

std::string LineBuffer::text() const {
    std::string joined;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) joined += "\r\n";
        joined += lines_[i];
    }
    return joined;
}

}  // namespace dialdeck::keymap
