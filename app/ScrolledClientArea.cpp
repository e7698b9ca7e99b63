#include "app/ScrolledClientArea.h"

#include <QApplication>
#include <QKeyEvent>

namespace dialdeck::app {

ScrolledClientArea::ScrolledClientArea(QWidget* client, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ClientScroller"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    setWidget(client);
    // Tab, a click or a box's own focus: whatever brings the focus in shows its control whole.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && widget() != nullptr && widget()->isAncestorOf(now)) {
            constexpr int kMargin = 8;
            ensureWidgetVisible(now, kMargin, kMargin);
        }
    });
}

QWidget* ScrolledClientArea::takeClient() {
    QWidget* client = takeWidget();
    if (client != nullptr) client->setAutoFillBackground(false);  // setWidget turned it on
    return client;
}

void ScrolledClientArea::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

}  // namespace dialdeck::app
