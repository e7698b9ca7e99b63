#pragma once

#include <QObject>

#include "app/AfterThisEvent.h"
#include "usb/Host.h"

class QSocketNotifier;

namespace dialdeck::app {

// Hands the host's device notices to the links' hidden windows on the GUI thread: when the
// host's notice descriptor turns readable, or soon after the host says notices wait.
class NoticePump : public QObject {
    Q_OBJECT

  public:
    explicit NoticePump(usb::Host& host, QObject* parent = nullptr);
    ~NoticePump() override;

  signals:
    // Every waiting notice has been handed on.
    void dispatched();

  private:
    void dispatch();

    usb::Host& host_;
    QSocketNotifier* notifier_ = nullptr;
    AfterThisEvent dispatchAfterThisEvent_{this, [this] { dispatch(); }};
};

}  // namespace dialdeck::app
