/*
 * One redraw serves both the constructor and each later palette change.
 */
#include "app/KeypadPictureButton.h"

#include <QEvent>

namespace dialdeck::app {

KeypadPictureButton::KeypadPictureButton(KeypadPicture picture, QWidget* parent)
    : QToolButton(parent), picture_(picture) {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(kKeypadPictureSize, kKeypadPictureSize));
    drawPicture();
}

void KeypadPictureButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) drawPicture();
    QToolButton::changeEvent(event);
}

void KeypadPictureButton::drawPicture() {
    // The icon keeps the ink it was made with, so a new text colour needs a new icon.
    setIcon(keypadPicture(picture_, palette().color(QPalette::ButtonText)));
}

}  // namespace dialdeck::app
