#pragma once

#include <functional>
#include <utility>

#include <QObject>

namespace dialdeck::app {

// Runs an action once the event at hand has been handled, on the context's thread, however
// often it is asked for meanwhile: one run for the several signals of one event. Nothing runs
// once the context has gone.
class AfterThisEvent {
  public:
    AfterThisEvent(QObject* context, std::function<void()> action)
        : context_(context), action_(std::move(action)) {}

    void ask() {
        if (due_) return;
        due_ = true;
        QMetaObject::invokeMethod(
            context_,
            [this] {
                due_ = false;
                action_();
            },
            Qt::QueuedConnection);
    }

  private:
    QObject* context_;
    std::function<void()> action_;
    bool due_ = false;
};

}  // namespace dialdeck::app
