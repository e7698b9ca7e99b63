#include "app/VirtualPhoneWindow.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace dialdeck::app {

namespace {

QString modeName(sim::PhoneMode mode) {
    switch (mode) {
        case sim::PhoneMode::P2K:
            return QStringLiteral("P2K mode");
        case sim::PhoneMode::Modem:
            return QStringLiteral("modem mode");
        case sim::PhoneMode::Gone:
            break;
    }
    return QStringLiteral("not attached");
}

constexpr std::uint8_t kRedKey = 0x11;
constexpr int kDisplayWidth = 16;

}  // namespace

QString phoneKeyName(std::uint8_t keyCode) {
    if (keyCode <= 9) return QString::number(keyCode);
    switch (keyCode) {
        case 0x0A:
            return QStringLiteral("*");
        case 0x0B:
            return QStringLiteral("#");
        case 0x0E:
            return QStringLiteral("soft-left");
        case 0x0F:
            return QStringLiteral("soft-right");
        case 0x11:
            return QStringLiteral("red");
        case 0x12:
            return QStringLiteral("green");
        case 0x14:
            return QStringLiteral("menu");
        case 0x2C:
            return QStringLiteral("up");
        case 0x2D:
            return QStringLiteral("down");
        case 0x2E:
            return QStringLiteral("left");
        case 0x2F:
            return QStringLiteral("right");
        case 0x3D:
            return QStringLiteral("center");
        default:
            return QStringLiteral("key 0x%1").arg(keyCode, 2, 16, QLatin1Char('0'));
    }
}

VirtualPhoneWindow::VirtualPhoneWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Virtual phone"));
    setObjectName(QStringLiteral("VirtualPhone"));
    auto* layout = new QVBoxLayout(this);
    mode_ = new QLabel(this);
    display_ = new QLabel(this);
    lastKey_ = new QLabel(this);
    QFont big = display_->font();
    big.setPointSize(big.pointSize() * 2);
    big.setStyleHint(QFont::Monospace);
    big.setFamily(QStringLiteral("monospace"));
    display_->setFont(big);
    display_->setMinimumWidth(260);
    display_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(mode_);
    layout->addWidget(display_);
    layout->addWidget(lastKey_);
    mode_->setText(QStringLiteral("Mode: ") + modeName(sim::PhoneMode::Gone));
    lastKey_->setText(QStringLiteral("Last key: none"));
}

void VirtualPhoneWindow::takeEvent(const sim::PhoneEvent& event) {
    switch (event.kind) {
        case sim::PhoneEvent::Kind::Mode:
            mode_->setText(QStringLiteral("Mode: ") + modeName(event.mode));
            break;
        case sim::PhoneEvent::Kind::Key: {
            const QString name = phoneKeyName(event.key);
            if (event.key == kRedKey) {
                typed_.clear();
            } else if (event.key <= 0x0B) {
                // Only what the display shows is kept: a demo may run for days without Red.
                typed_ = (typed_ + name).right(kDisplayWidth);
            }
            display_->setText(typed_);
            lastKey_->setText(QStringLiteral("Last key: ") + name);
            break;
        }
        case sim::PhoneEvent::Kind::Request:
        case sim::PhoneEvent::Kind::At:
            break;
    }
}

QString VirtualPhoneWindow::modeText() const {
    return mode_->text();
}

QString VirtualPhoneWindow::displayText() const {
    return display_->text();
}

QString VirtualPhoneWindow::lastKeyText() const {
    return lastKey_->text();
}

}  // namespace dialdeck::app
