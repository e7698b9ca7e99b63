#pragma once

#include <QIcon>
#include <QPixmap>

#include "phonekeys/PhoneKeys.h"

namespace dialdeck::app {

// The pictures of the keypad buttons that have no caption, as the phone key catalogue names them.
using phonekeys::KeypadPicture;

inline constexpr int kKeypadPictureSize = 24;

// A 24 x 24 picture on a transparent background; a null pixmap for KeypadPicture::None.
QPixmap keypadPicture(KeypadPicture picture);

// The program's icon: a handset phone with its keypad, in a few sizes.
QIcon dialdeckIcon();

}  // namespace dialdeck::app
