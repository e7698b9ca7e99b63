#pragma once

#include <string>
#include <vector>

namespace dialdeck::keymap {

// Boxes are numbered 1 to 44 as ComboBox1 to ComboBox44; box i is line i of an assignment file.
inline constexpr int kBoxCount = 44;

// The 44 assignment boxes of the main window, as the core sees them.
class AssignmentBoxes {
  public:
    virtual ~AssignmentBoxes() = default;
    // The text shown in the box's edit field.
    virtual std::string boxText(int box) const = 0;
    virtual void setBoxText(int box, const std::string& text) = 0;
    // Replaces the box's drop-down list; its text stays as it is.
    virtual void setBoxItems(int box, const std::vector<std::string>& items) = 0;
};

}  // namespace dialdeck::keymap
