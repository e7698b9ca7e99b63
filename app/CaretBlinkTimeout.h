#pragma once

#include <QObject>
#include <QTimer>

namespace dialdeck::app {

// Lets the text caret stop blinking after a while without input, as desktops do (GNOME's
// cursor-blink-timeout): a blinking caret wakes the program twice a second for as long as it
// sits idle. Any key or mouse input brings the blinking back.
class CaretBlinkTimeout : public QObject {
    Q_OBJECT

  public:
    explicit CaretBlinkTimeout(int timeoutMs = 10000, QObject* parent = nullptr);
    ~CaretBlinkTimeout() override;

    bool blinking() const { return blinking_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setBlinking(bool blinking);

    QTimer idle_;
    int flashTime_;
    bool blinking_ = true;
};

}  // namespace dialdeck::app
