#pragma once

#include <QToolButton>

#include "app/Pictures.h"

namespace dialdeck::app {

// A keypad button that shows a picture instead of a caption. The picture is drawn in the
// palette's button text colour, again whenever the palette changes (a dark theme chosen while
// the window is open), so that it stands out on the button face of light and dark themes alike.
class KeypadPictureButton : public QToolButton {
    Q_OBJECT

  public:
    KeypadPictureButton(KeypadPicture picture, QWidget* parent);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void drawPicture();

    KeypadPicture picture_;
};

}  // namespace dialdeck::app
