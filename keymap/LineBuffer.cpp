#include "keymap/LineBuffer.h"

#include <array>
#include <cstdint>

#include "keymap/TextFiles.h"
#include "utf8/Utf8.h"

namespace dialdeck::keymap {

namespace {

// Where the line starting at `start` ends and where the next begins; npos when it is the last.
struct Break {
    std::size_t lineEnd;
    std::size_t next;
};

Break nextBreak(std::string_view text, std::size_t start) {
    // A plain scan over the bytes: find_first_of tests each byte against the set with a call of
    // its own, and so would the view's accessors in a build without optimisation.
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + start;
    while (p != end && *p != '\r' && *p != '\n') ++p;
    const auto at = static_cast<std::size_t>(p - begin);
    if (at == text.size()) return {text.size(), std::string_view::npos};
    // Only CR LF pairs up; LF CR is two breaks.
    const bool pair = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    return {at, at + (pair ? 2 : 1)};
}

// The text with every break made CR LF, and its number of lines.
std::string withCrLf(std::string_view text, int& lines) {
    std::string out;
    out.reserve(text.size());
    lines = 1;
    for (std::size_t start = 0;;) {
        const Break b = nextBreak(text, start);
        out.append(text.substr(start, b.lineEnd - start));
        if (b.next == std::string_view::npos) return out;
        out += "\r\n";
        ++lines;
        start = b.next;
    }
}

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves out stay themselves.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const Break b = nextBreak(text, start);
        lines.emplace_back(text.substr(start, b.lineEnd - start));
        if (b.next == std::string_view::npos) return lines;
        start = b.next;
    }
}

std::vector<std::string> listItems(std::string_view text, std::size_t maxItems) {
    // Counted first, so that a list too long is refused before its items take memory.
    std::size_t count = 0;
    for (std::size_t start = 0; start < text.size(); start = nextBreak(text, start).next) {
        if (++count > maxItems) throw FileError(std::string(kUnableToInsertLine));
    }
    std::vector<std::string> items;
    items.reserve(count);
    // npos ends the loop; a break at the very end adds no item.
    for (std::size_t start = 0; start < text.size();) {
        const Break b = nextBreak(text, start);
        items.emplace_back(text.substr(start, b.lineEnd - start));
        start = b.next;
    }
    return items;
}

namespace {

std::string windows1252Text(std::string_view line) {
    std::string out;
    out.reserve(line.size() * 2);
    for (const char byte : line) {
        const auto b = static_cast<unsigned char>(byte);
        utf8::append(out, b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char32_t{b});
    }
    return out;
}

}  // namespace

std::string displayText(std::string_view line) {
    if (utf8::isValid(line)) return std::string(line);
    return windows1252Text(line);
}

std::string listText(std::string_view line, std::size_t maxChars,
                     const std::function<std::string(std::string_view)>& show) {
    constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    if (!utf8::isValid(line)) {
        if (line.size() <= maxChars) return show(line);
        return show(line.substr(0, maxChars)) + std::string(kEllipsis);
    }
    std::size_t chars = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        // Each character starts with a byte that is not a continuation byte.
        if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80 && chars++ == maxChars) {
            return std::string(line.substr(0, at)) + std::string(kEllipsis);
        }
    }
    return std::string(line);
}

void LineBuffer::fill(std::string_view fileText) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const Break b = nextBreak(fileText, start);
        lines.emplace_back(fileText.substr(start, b.lineEnd - start));
        if (b.next == std::string_view::npos) {
            start = std::string_view::npos;
            break;
        }
        start = b.next;
        if (static_cast<int>(lines.size()) == kLinesKept) break;
    }
    int restLines = 0;
    std::string rest;
    if (start != std::string_view::npos) rest = withCrLf(fileText.substr(start), restLines);
    lines_ = std::move(lines);
    hasRest_ = start != std::string_view::npos;
    rest_ = std::move(rest);
    restLines_ = restLines;
}

int LineBuffer::lineCount() const {
    return static_cast<int>(lines_.size()) + (hasRest_ ? restLines_ : 0);
}

std::string LineBuffer::line(int index) const {
    if (kept(index)) return lines_[static_cast<std::size_t>(index)];
    if (!hasRest_ || index < kLinesKept) return {};
    std::size_t start = 0;
    for (int i = kLinesKept; i < index; ++i) {
        start = rest_.find("\r\n", start);
        if (start == std::string::npos) return {};
        start += 2;
    }
    return rest_.substr(start, rest_.find("\r\n", start) - start);
}

bool LineBuffer::replaceLine(int index, std::string_view text) {
    if (!kept(index)) return false;
    std::string& line = lines_[static_cast<std::size_t>(index)];
    if (line == text) return false;
    line = text;
    return true;
}

bool LineBuffer::extendTo(int count) {
    const std::size_t before = lines_.size();
    while (static_cast<int>(lines_.size()) < count && static_cast<int>(lines_.size()) < kLinesKept)
        lines_.emplace_back();
    return lines_.size() != before;
}

std::string LineBuffer::text() const {
    std::string joined;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) joined += "\r\n";
        joined += lines_[i];
    }
    if (hasRest_) {
        joined += "\r\n";
        joined += rest_;
    }
    return joined;
}

}  // namespace dialdeck::keymap
