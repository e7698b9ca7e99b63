/*
 * Fetches an error's text from the system into a buffer that FormatMessageW allocates, copies it
 * and frees the buffer.
 */
#include "host/windows/SystemMessage.h"

namespace dialdeck::hostwindows {

std::wstring systemMessage(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // If no text is found for code 12345, the result is "System error 12345".
    std::wstring text =
        length != 0 ? std::wstring(buffer, length) : L"System error " + std::to_wstring(error);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    return text;
}

}  // namespace dialdeck::hostwindows
