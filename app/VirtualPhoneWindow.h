#pragma once

#include <QWidget>

#include "host/sim/PhoneEvent.h"

class QLabel;

namespace dialdeck::app {

// The demo's stand-in for the phone's own screen: the phone's mode, what it shows as typed
// (digits, star and hash, as many as the display holds; the red key clears it), the text its
// multi-tap entry composes (the pending letter underlined until the pause or Right ends it)
// and the last key it took, by name.
class VirtualPhoneWindow : public QWidget {
    Q_OBJECT

  public:
    explicit VirtualPhoneWindow(QWidget* parent = nullptr);

    void takeEvent(const sim::PhoneEvent& event);

    QString modeText() const;
    QString displayText() const;
    QString lastKeyText() const;
    // The composed text as shown, in plain text, and its pending letter alone.
    QString composedText() const;
    QString pendingLetter() const;

  signals:
    // A letter is pending: the phone ends it after its pause, at a scheduled event of the bus.
    void letterPending();

  private:
    QLabel* mode_ = nullptr;
    QLabel* display_ = nullptr;
    QLabel* lastKey_ = nullptr;
    QLabel* textCase_ = nullptr;
    QLabel* text_ = nullptr;
    QString typed_;
    QString composed_;
    QString pending_;
};

// The name of a P2K key code as the phone's keypad labels it ("5", "*", "menu", "soft-left"),
// or "key 0x10" for a code of no key.
QString phoneKeyName(std::uint8_t keyCode);

}  // namespace dialdeck::app
