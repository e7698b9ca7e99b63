#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keymap/AssignmentBoxes.h"

class QComboBox;
class QObject;

namespace dialdeck::app {

// The 44 assignment boxes (AssignmentComboBox) as the key map core sees them; box i is
// ComboBox<i>. The boxes share one list model, a QStringListModel, which each takes when it
// first needs it. A box holds the whole of any text it is given (its edit field's length limit
// grows to fit), and remembers which list item the user picked until the user types.
class ComboAssignmentBoxes : public keymap::AssignmentBoxes {
  public:
    explicit ComboAssignmentBoxes(const std::array<QComboBox*, keymap::kBoxCount>& boxes);
    ~ComboAssignmentBoxes() override;

    std::string boxText(int box) const override;
    void setBoxText(int box, const std::string& text) override;
    void setListItems(const std::vector<std::string>& items) override;
    int pickedItem(int box) const override;

    // Runs when the user has finished an edit of a box: picked an item of its list (or with the
    // wheel or the arrow keys), pressed Return in it, or left it (Tab, a click elsewhere, another
    // window). A list or menu that opens over the box finishes nothing. The box's text may still
    // change within the event that finished the edit.
    std::function<void()> onEditFinished;

  private:
    // Follows the user's picks and typing; once per box, when the boxes exist.
    void watch(std::size_t i);
    void editFinished() const;

    const std::array<QComboBox*, keymap::kBoxCount>& boxes_;
    std::array<bool, keymap::kBoxCount> watched_{};
    std::array<int, keymap::kBoxCount> picked_{};
    // Set while the event that ends typing in a box (a Return, the focus leaving) is handled.
    std::array<bool, keymap::kBoxCount> typingEnds_{};
    // What follows the boxes for this object: the boxes may outlive it (they go with the
    // window's widgets, after its members), and what goes with this stops following them.
    std::unique_ptr<QObject> context_;
};

}  // namespace dialdeck::app
