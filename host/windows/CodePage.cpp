/*
 * Converts text between code-page bytes, UTF-16 and UTF-8 with the Win32 conversion calls. Each
 * conversion runs twice: first without a buffer to learn the size, then into a string of that
 * size. codePageText goes through UTF-16 and reports failure as nullopt, while wideText and
 * utf8Text give an empty string.
 */
#include "host/windows/CodePage.h"

#include <climits>

#include "host/windows/Win32.h"

namespace dialdeck::hostwindows {

std::uint32_t systemCodePage() {
    return ::GetACP();
}

std::optional<std::string> codePageText(std::string_view bytes, std::uint32_t codePage) {
    // The system call fails on a length of 0, so empty input is answered here, as valid text.
    if (bytes.empty()) return std::string();
    if (bytes.size() > INT_MAX) return std::nullopt;
    const int length = static_cast<int>(bytes.size());
    const int units =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, text.data(),
                              units) != units) {
        return std::nullopt;
    }

    // The way back must give the same bytes; the system's default character or a best fit
    // would stand for bytes it did not have.
    const auto convert = [&](UINT to) {
        const int size =
            ::WideCharToMultiByte(to, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) {
            ::WideCharToMultiByte(to, 0, text.data(), units, out.data(), size, nullptr, nullptr);
        }
        return out;
    };
    // In code page 1252 the byte E9 becomes U+00E9, converts back to E9 and is returned as the
    // UTF-8 bytes C3 A9.
    if (convert(codePage) != bytes) return std::nullopt;
    return convert(CP_UTF8);
}

std::wstring wideText(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int length = static_cast<int>(utf8.size());
    // Flags of 0, unlike in codePageText, let malformed bytes be replaced instead of failing the
    // whole call.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, converted.data(), size);
    return converted;
}

std::string utf8Text(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int length = static_cast<int>(text.size());
    // The size is in bytes, up to three for one UTF-16 unit, so text.size() would not do.
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, converted.data(), size, nullptr,
                              nullptr);
    }
    return converted;
}

}  // namespace dialdeck::hostwindows
