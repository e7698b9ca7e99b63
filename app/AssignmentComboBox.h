#pragma once

#include <functional>

#include <QComboBox>

class QAbstractItemView;
class QCompleter;

namespace dialdeck::app {

// An assignment box: an editable combo box whose typing offers the matching items of its list. For
// 44 boxes, Qt's completers and drop-down lists are the costliest part of building the window, so
// both are made when first needed: the completer when the box first takes the focus (nobody types
// into it before), the list when it first drops down.
class AssignmentComboBox : public QComboBox {
    Q_OBJECT

  public:
    // standIn: a completer that only keeps Qt from making one while the box is made; it may go
    // right after.
    AssignmentComboBox(QCompleter& standIn, QWidget* parent);

    static constexpr int kItemHeight = 13;  // of each row of the drop-down list

    // Runs with each list the box pops up: the drop-down list before every popup, the list of
    // completions when it is made.
    std::function<void(QAbstractItemView& list)> onPopup;

    void showPopup() override;

    // Which phone key's box this is, and which of its two ("One, key"), as a screen reader says
    // it, whatever the box holds.
    void setRowName(const QString& rowName);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    bool completes_ = false;
    bool listMade_ = false;
};

}  // namespace dialdeck::app
