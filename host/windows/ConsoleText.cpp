#include "host/windows/ConsoleText.h"

#include "host/windows/CodePage.h"
#include "host/windows/Win32.h"

#include <algorithm>

namespace dialdeck::hostwindows {

namespace {

// Text waits for a line, a flush or this many bytes.
constexpr std::size_t kBufferBytes = 4096;

// How many bytes at the end of `text` begin a UTF-8 character that is not whole yet.
std::size_t cutCharacter(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

ConsoleText::ConsoleText(std::ostream& stream, void* console)
    : stream_(stream), before_(stream.rdbuf()), console_(console) {
    stream_.flush();
    stream_.rdbuf(this);
}

ConsoleText::~ConsoleText() {
    writeWhole();
    if (!pending_.empty()) {
        // A character cut short at the very end: written as the bytes were.
        const std::wstring rest = wideText(pending_);
        DWORD written = 0;
        ::WriteConsoleW(console_, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr);
    }
    stream_.rdbuf(before_);
}

ConsoleText::int_type ConsoleText::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if ((c == '\n' || pending_.size() >= kBufferBytes) && !writeWhole()) return traits_type::eof();
    return c;
}

std::streamsize ConsoleText::xsputn(const char* bytes, std::streamsize count) {
    const std::string_view more(bytes, static_cast<std::size_t>(count));
    pending_ += more;
    const bool due = pending_.size() >= kBufferBytes || more.find('\n') != std::string_view::npos;
    if (due && !writeWhole()) return 0;
    return count;
}

int ConsoleText::sync() {
    return writeWhole() ? 0 : -1;
}

bool ConsoleText::writeWhole() {
    const std::size_t whole = pending_.size() - cutCharacter(pending_);
    if (whole == 0) return true;
    const std::wstring text = wideText(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    for (std::size_t at = 0; at < text.size();) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 8192));
        if (!::WriteConsoleW(console_, text.data() + at, chunk, &written, nullptr) ||
            written == 0) {
            return false;
        }
        at += written;
    }
    return true;
}

}  // namespace dialdeck::hostwindows
