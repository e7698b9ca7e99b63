#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "host/Platform.h"

namespace dialdeck::hostwindows {

// A stream's UTF-8 text written to a console as the characters it stands for (WriteConsoleW):
// a console takes bytes in its own code page, which shows "б" as "Ð±". Made only where the
// stream's handle is a console; a file or a pipe gets the bytes as they are. A character cut
// between two writes waits for its end.
class ConsoleText : public platform::ConsoleText, private std::streambuf {
  public:
    ConsoleText(std::ostream& stream, void* console);
    ~ConsoleText() override;
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

  private:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;
    bool writeWhole();

    std::ostream& stream_;
    std::streambuf* before_;
    void* console_;
    std::string pending_;
};

}  // namespace dialdeck::hostwindows
