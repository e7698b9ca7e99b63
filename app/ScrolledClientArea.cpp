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
    // The whole control, not only its text cursor as ensureWidgetVisible would.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == nullptr || widget() == nullptr || !widget()->isAncestorOf(now)) return;
        constexpr int kMargin = 8;
        const QRect place(now->mapTo(widget(), QPoint(0, 0)), now->size());
        ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + kMargin,
                      place.height() / 2 + kMargin);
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
