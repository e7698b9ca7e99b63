#include "app/NoticePump.h"

#include <QMetaObject>
#include <QSocketNotifier>

namespace dialdeck::app {

NoticePump::NoticePump(usb::Host& host, QObject* parent) : QObject(parent), host_(host) {
    if (const int fd = host_.noticeFd(); fd >= 0) {
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            // Off while the notices are handled: a handler may run a nested event loop.
            notifier_->setEnabled(false);
            dispatch();
            notifier_->setEnabled(true);
        });
    }
    // A notice raised while a handler runs is handed on afterwards, as a posted message is.
    host_.setNoticesPendingCallback([this] { dispatchAfterThisEvent_.ask(); });
}

NoticePump::~NoticePump() {
    host_.setNoticesPendingCallback({});
}

void NoticePump::dispatch() {
    host_.dispatchNotices();
    emit dispatched();
}

}  // namespace dialdeck::app
