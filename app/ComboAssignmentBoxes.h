#pragma once

#include <array>
#include <string>
#include <vector>

#include <QString>

#include "keymap/AssignmentBoxes.h"

class QComboBox;

namespace dialdeck::app {

// The 44 assignment boxes as the key map core sees them; box i is ComboBox<i>. The boxes share
// one list model, a QStringListModel.
class ComboAssignmentBoxes : public keymap::AssignmentBoxes {
  public:
    explicit ComboAssignmentBoxes(const std::array<QComboBox*, keymap::kBoxCount>& boxes)
        : boxes_(boxes) {}

    std::string boxText(int box) const override;
    void setBoxText(int box, const std::string& text) override;
    void setListItems(const std::vector<std::string>& items) override;

  private:
    const std::array<QComboBox*, keymap::kBoxCount>& boxes_;
    // Per box: the text it was given, and what its edit field showed of it (a line edit cuts a
    // text at its maximum length). While the field still shows that, the box has the given text.
    std::array<std::string, keymap::kBoxCount> given_;
    std::array<QString, keymap::kBoxCount> shown_;
};

}  // namespace dialdeck::app
