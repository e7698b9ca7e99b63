#pragma once

#include <functional>

#include <QComboBox>

class QAbstractItemModel;
class QAbstractItemView;
class QCompleter;

namespace dialdeck::app {

// An assignment box: an editable combo box whose typing offers the matching items of its list. For
// 44 boxes, Qt's completers and drop-down lists are the costliest part of building the window, so
// both are made when first needed: the completer when the box first takes the focus (nobody types
// into it before), the list when it first drops down.
//
// The list every box shares is attached to a box (QComboBox::setModel, which costs Qt about as
// much as making the box) only when the box may need it: when it takes the focus or drops down,
// or when attachList() is called, which the window does for all of them right after its first
// paint, at once when a screen reader is at work, and for anyone who asks it for a box. Until then
// the box shows its text as it will after, and holds no item.
//
// A box whose text names no key (a typo, another letter case, a name typed with a Cyrillic or
// Greek layout active) is marked with a red frame, and its tooltip and its accessible description
// say why and name the key name it is nearest to. Its text stays as it is; while the user types,
// the mark waits for the edit to end.
class AssignmentComboBox : public QComboBox {
    Q_OBJECT

  public:
    // standIn: a completer that only keeps Qt from making one while the box is made; it may go
    // right after.
    // list: the items every box offers; it outlives the box.
    AssignmentComboBox(QCompleter& standIn, QAbstractItemModel& list, QWidget* parent);

    QAbstractItemModel& list() const { return list_; }
    // The box takes the list as its items; its text, and what it says, stay as they are.
    void attachList();

    static constexpr int kItemHeight = 13;  // of each row of the drop-down list

    // Runs with each list the box pops up: the drop-down list before every popup, the list of
    // completions when it is made.
    std::function<void(QAbstractItemView& list)> onPopup;

    void showPopup() override;

    // Which phone key's box this is, and which of its two ("One, key"), as a screen reader says
    // it, whatever the box holds.
    void setRowName(const QString& rowName);

    bool namesNoKey() const { return namesNoKey_; }

    static constexpr QColor kNoKeyFrame{214, 39, 40};

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void editEnds();
    void showWhetherItNamesAKey();

    QAbstractItemModel& list_;
    QString rowName_;
    bool namesNoKey_ = false;
    bool typing_ = false;
    bool completes_ = false;
    bool listMade_ = false;
};

}  // namespace dialdeck::app
