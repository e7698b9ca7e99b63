#pragma once

#include <QScrollArea>

namespace dialdeck::app {

// The window's client area in a scroll area, for a screen too small for the whole window: every
// control can still be reached, and the one that takes the focus is scrolled into view. It takes
// neither the focus nor keys of its own, so that a key goes on to the window as it would without
// it; the wheel scrolls it where no box takes the turn.
class ScrolledClientArea : public QScrollArea {
    Q_OBJECT

  public:
    ScrolledClientArea(QWidget* client, QWidget* parent);

    // Hands the client area back, as it was before it went in.
    QWidget* takeClient();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace dialdeck::app
