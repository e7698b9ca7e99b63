/*
 * Queues lines and writes as much as the stream takes at once, in order. Both print and the socket
 * notifier go through flush, which stops when the stream takes nothing and leaves the notifier on
 * just while text waits. A failed write empties the queue for good.
 */
#include "app/LinePrinter.h"

#include <QSocketNotifier>

namespace dialdeck::app {

LinePrinter::LinePrinter(std::unique_ptr<platform::NonBlockingOutput> out, std::string programName,
                         std::size_t limit, QObject* parent)
    : QObject(parent), out_(std::move(out)), programName_(std::move(programName)), limit_(limit) {
    if (out_->fd() >= 0) {
        room_ = new QSocketNotifier(out_->fd(), QSocketNotifier::Write, this);
        room_->setEnabled(false);
        connect(room_, &QSocketNotifier::activated, this, &LinePrinter::flush);
    }
}

LinePrinter::~LinePrinter() {
    flush();  // one last try, without waiting
}

void LinePrinter::print(const std::string& line) {
    flush();  // room the reader made since
    if (gone_) return;
    // An empty queue takes a line of any length. Otherwise, with a limit of 65536 and 65530 bytes
    // waiting, 5 characters and the break still fit, 6 are dropped.
    if (!waiting_.empty() && waitingBytes_ + line.size() + 1 > limit_) {
        ++dropped_;
        return;
    }
    queue(line + '\n');
    flush();
}

void LinePrinter::queue(std::string text) {
    waitingBytes_ += text.size();
    waiting_.push_back(std::move(text));
}

void LinePrinter::flush() {
    while (!gone_ && !waiting_.empty()) {
        const std::string& text = waiting_.front();
        const std::optional<std::size_t> n = out_->write(std::string_view(text).substr(written_));
        if (!n) {
            gone_ = true;
            waiting_.clear();
            waitingBytes_ = 0;
            break;
        }
        if (*n == 0) break;
        written_ += *n;
        // After 3 of 10 bytes, the next turn offers the other 7; waitingBytes_ counts the whole
        // text until it is out.
        if (written_ < text.size()) continue;
        waitingBytes_ -= text.size();
        waiting_.pop_front();
        written_ = 0;
        // The queue has drained: the gap is told where it was, before the lines that follow.
        if (waiting_.empty() && dropped_ > 0) {
            queue(programName_ + ": " + std::to_string(dropped_) +
                  " lines dropped: their reader was too slow\n");
            dropped_ = 0;
        }
    }
    if (room_ != nullptr) room_->setEnabled(!gone_ && !waiting_.empty());
}

}  // namespace dialdeck::app
