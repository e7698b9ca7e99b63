#pragma once

#include <QIcon>
#include <QPixmap>

#include "phonekeys/PhoneKeys.h"

namespace dialdeck::app {

// The pictures of the keypad buttons that have no caption, as the phone key catalogue names them.
using phonekeys::KeypadPicture;

inline constexpr int kKeypadPictureSize = 24;

// A picture of 24 x 24 units on a transparent background, drawn for the size and pixel ratio it
// is shown at; a null icon for KeypadPicture::None. The bars, chevrons and dot are drawn in ink,
// the handsets in their own green and red.
QIcon keypadPicture(KeypadPicture picture, const QColor& ink);

// The program's icon: a handset phone with its keypad, in a few sizes.
QIcon dialdeckIcon();

}  // namespace dialdeck::app
