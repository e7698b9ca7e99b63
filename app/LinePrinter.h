#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include <QObject>

#include "host/Platform.h"

class QSocketNotifier;

namespace dialdeck::app {

// Prints lines to a stream that a slow reader or none must never let hold up the window: what
// the reader has no room for waits in a bounded queue; past the bound, lines are dropped and
// one notice says how many; once the reader is gone, nothing more is printed.
class LinePrinter : public QObject {
    Q_OBJECT

  public:
    // programName: the prefix of the notice. limit: the bytes that may wait.
    LinePrinter(std::unique_ptr<platform::NonBlockingOutput> out, std::string programName,
                std::size_t limit = 64 * 1024, QObject* parent = nullptr);
    ~LinePrinter() override;

    // Prints one line; a line break is added.
    void print(const std::string& line);

    std::size_t waitingBytes() const { return waitingBytes_; }
    bool readerGone() const { return gone_; }

  private:
    void queue(std::string text);
    void flush();

    std::unique_ptr<platform::NonBlockingOutput> out_;
    std::string programName_;
    std::size_t limit_;
    std::deque<std::string> waiting_;
    std::size_t waitingBytes_ = 0;
    std::size_t written_ = 0;  // of the first waiting text
    std::size_t dropped_ = 0;  // lines dropped since the last notice
    bool gone_ = false;
    QSocketNotifier* room_ = nullptr;
};

}  // namespace dialdeck::app
