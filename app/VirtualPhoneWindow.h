#pragma once

#include <QWidget>

#include "host/sim/PhoneEvent.h"

class QLabel;

namespace dialdeck::app {

// The demo's stand-in for the phone's own screen: the phone's mode, what it shows as typed
// (digits, star and hash, as many as the display holds; the red key clears it) and the last
// key it took, by name.
class VirtualPhoneWindow : public QWidget {
    Q_OBJECT

  public:
    explicit VirtualPhoneWindow(QWidget* parent = nullptr);

    void takeEvent(const sim::PhoneEvent& event);

    QString modeText() const;
    QString displayText() const;
    QString lastKeyText() const;

  private:
    QLabel* mode_ = nullptr;
    QLabel* display_ = nullptr;
    QLabel* lastKey_ = nullptr;
    QString typed_;
};

// The name of a P2K key code as the phone's keypad labels it ("5", "*", "menu", "soft-left"),
// or "key 0x10" for a code of no key.
QString phoneKeyName(std::uint8_t keyCode);

}  // namespace dialdeck::app
