#pragma once

#include <string>
#include <vector>

#include "phonekeys/PhoneKeys.h"

namespace dialdeck::keymap {

// Two boxes for each phone key, its Key box and its Alternative box: numbered 1 to 44 as
// ComboBox1 to ComboBox44; box i is line i of an assignment file.
inline constexpr int kBoxCount = 2 * phonekeys::kPhoneKeyCount;
static_assert(kBoxCount == 44);

// The 44 assignment boxes of the main window, as the core sees them. Texts are UTF-8.
class AssignmentBoxes {
  public:
    virtual ~AssignmentBoxes() = default;
    // The box's text, whole: while the user has not changed it, exactly the text it was last
    // given, however long.
    virtual std::string boxText(int box) const = 0;
    virtual void setBoxText(int box, const std::string& text) = 0;
    // The list item the user picked in the box, while the box still shows it; -1 when its text
    // was given or typed (a typed text that equals an item is still typed).
    virtual int pickedItem(int /*box*/) const { return -1; }
    // Replaces the drop-down list, one list that every box offers; the box texts stay.
    virtual void setListItems(const std::vector<std::string>& items) = 0;
};

}  // namespace dialdeck::keymap
