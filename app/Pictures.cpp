#include "app/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace dialdeck::app {

namespace {

constexpr int kSize = kKeypadPictureSize;

void drawBars(QPainter& p) {
    for (int top : {6, 11, 16}) p.fillRect(QRect(4, top, 16, 3), Qt::black);
}

// A handset lying from the lower left to the upper right, its ear and mouth pieces turned down.
void drawHandset(QPainter& p, const QColor& colour) {
    p.translate(kSize / 2.0, kSize / 2.0);
    p.rotate(-45);
    QPainterPath body;
    body.moveTo(-10, 2);
    body.cubicTo(-10, -5, 10, -5, 10, 2);  // outer curve of the handle
    body.lineTo(10, 6);
    body.lineTo(5, 6);
    body.lineTo(5, 2);
    body.cubicTo(4, -1, -4, -1, -5, 2);  // inner curve of the handle
    body.lineTo(-5, 6);
    body.lineTo(-10, 6);
    body.closeSubpath();
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawPath(body);
}

// A chevron pointing up, turned to the wanted direction.
void drawChevron(QPainter& p, qreal degrees) {
    p.translate(kSize / 2.0, kSize / 2.0);
    p.rotate(degrees);
    QPen pen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(-6, 3), QPointF(0, -3), QPointF(6, 3)}));
}

void drawDot(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(kSize / 2.0, kSize / 2.0), 6, 6);
}

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // Body, screen, and a 3 x 4 keypad.
    p.setPen(QPen(QColor(20, 30, 60), 2));
    p.setBrush(QColor(52, 84, 150));
    p.drawRoundedRect(QRectF(14, 3, 36, 58), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 230, 200));
    p.drawRoundedRect(QRectF(19, 9, 26, 17), 2, 2);
    p.setBrush(QColor(235, 235, 235));
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            p.drawRoundedRect(QRectF(19 + col * 9.5, 31 + row * 7, 7, 5), 1.5, 1.5);
        }
    }
    return pixmap;
}

}  // namespace

QPixmap keypadPicture(KeypadPicture picture) {
    if (picture == KeypadPicture::None) return {};
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
        case KeypadPicture::MenuBars:
            drawBars(p);
            break;
        case KeypadPicture::GreenHandset:
            drawHandset(p, QColor(0, 160, 0));
            break;
        case KeypadPicture::RedHandset:
            drawHandset(p, QColor(210, 0, 0));
            break;
        case KeypadPicture::ChevronUp:
            drawChevron(p, 0);
            break;
        case KeypadPicture::ChevronRight:
            drawChevron(p, 90);
            break;
        case KeypadPicture::ChevronDown:
            drawChevron(p, 180);
            break;
        case KeypadPicture::ChevronLeft:
            drawChevron(p, 270);
            break;
        case KeypadPicture::Dot:
            drawDot(p);
            break;
        case KeypadPicture::None:
            break;
    }
    return pixmap;
}

QIcon dialdeckIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace dialdeck::app
