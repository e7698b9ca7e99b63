#include "app/Pictures.h"

#include <algorithm>
#include <array>

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace dialdeck::app {

namespace {

constexpr int kSize = kKeypadPictureSize;

void drawBars(QPainter& p, const QColor& ink) {
    for (int top : {6, 11, 16}) p.fillRect(QRectF(4, top, 16, 3), ink);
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
void drawChevron(QPainter& p, qreal degrees, const QColor& ink) {
    p.translate(kSize / 2.0, kSize / 2.0);
    p.rotate(degrees);
    QPen pen(ink, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(-6, 3), QPointF(0, -3), QPointF(6, 3)}));
}

void drawDot(QPainter& p, const QColor& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(kSize / 2.0, kSize / 2.0), 6, 6);
}

// How far a chevron is turned clockwise from pointing up.
qreal chevronTurn(KeypadPicture chevron) {
    constexpr std::array<KeypadPicture, 4> kClockwise{
        KeypadPicture::ChevronUp, KeypadPicture::ChevronRight, KeypadPicture::ChevronDown,
        KeypadPicture::ChevronLeft};
    const auto found = std::find(kClockwise.begin(), kClockwise.end(), chevron);
    return 90.0 * static_cast<qreal>(found - kClockwise.begin());
}

// Draws a picture into the 24 x 24 square at the painter's origin, in design units.
void drawPicture(QPainter& p, KeypadPicture picture, const QColor& ink) {
    switch (picture) {
        case KeypadPicture::MenuBars:
            drawBars(p, ink);
            break;
        case KeypadPicture::GreenHandset:
            drawHandset(p, QColor(0, 160, 0));
            break;
        case KeypadPicture::RedHandset:
            drawHandset(p, QColor(210, 0, 0));
            break;
        case KeypadPicture::ChevronUp:
        case KeypadPicture::ChevronRight:
        case KeypadPicture::ChevronDown:
        case KeypadPicture::ChevronLeft:
            drawChevron(p, chevronTurn(picture), ink);
            break;
        case KeypadPicture::Dot:
            drawDot(p, ink);
            break;
        case KeypadPicture::None:
            break;
    }
}

// Draws its picture afresh for every size asked, so that it is as sharp at 150 % or 200 % as at
// 100 %: an icon made of one 24-pixel pixmap would be stretched there.
class KeypadPictureEngine : public QIconEngine {
  public:
    KeypadPictureEngine(KeypadPicture picture, const QColor& ink) : picture_(picture), ink_(ink) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / qreal(kSize), rect.height() / qreal(kSize));
        drawPicture(*painter, picture_, ink_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new KeypadPictureEngine(picture_, ink_); }

  private:
    KeypadPicture picture_;
    QColor ink_;
};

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

QIcon keypadPicture(KeypadPicture picture, const QColor& ink) {
    if (picture == KeypadPicture::None) return {};
    return QIcon(new KeypadPictureEngine(picture, ink));  // the icon owns its engine
}

QIcon dialdeckIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace dialdeck::app
