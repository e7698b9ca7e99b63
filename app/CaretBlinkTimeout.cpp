/*
 * An application-wide event filter restarts a single-shot timer on input; when the timer runs out,
 * the application's cursor flash time goes to 0, and the next input puts back the value read at
 * construction.
 */
#include "app/CaretBlinkTimeout.h"

#include <QApplication>
#include <QEvent>

namespace dialdeck::app {

CaretBlinkTimeout::CaretBlinkTimeout(int timeoutMs, QObject* parent)
    : QObject(parent), flashTime_(QApplication::cursorFlashTime()) {
    idle_.setSingleShot(true);
    idle_.setInterval(timeoutMs);
    connect(&idle_, &QTimer::timeout, this, [this] { setBlinking(false); });
    idle_.start();
    qApp->installEventFilter(this);
}

CaretBlinkTimeout::~CaretBlinkTimeout() {
    qApp->removeEventFilter(this);
    // The flash time belongs to the application and outlasts this object, so a steady caret must
    // not be left behind.
    setBlinking(true);
}

bool CaretBlinkTimeout::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::FocusIn:
            setBlinking(true);
            idle_.start();
            break;
        default:
            break;
    }
    return false;
}

void CaretBlinkTimeout::setBlinking(bool blinking) {
    if (blinking == blinking_) return;
    blinking_ = blinking;
    // A flash time of 0 shows the caret steadily.
    QApplication::setCursorFlashTime(blinking ? flashTime_ : 0);
}

}  // namespace dialdeck::app
