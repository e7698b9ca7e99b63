#include "app/AssignmentComboBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace dialdeck::app {

namespace {

// The drop-down list's rows, all of one height.
class FixedHeightDelegate : public QStyledItemDelegate {
  public:
    FixedHeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

  private:
    int height_;
};

}  // namespace

AssignmentComboBox::AssignmentComboBox(QCompleter& standIn, QWidget* parent) : QComboBox(parent) {
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    edit->setCompleter(&standIn);  // an edit field with a completer gets none from Qt
    setLineEdit(edit);
    setCompleter(nullptr);
    // The wheel neither takes the focus nor, over a box without it, changes the box: a wheel
    // turned while the pointer passes over the table changes no assignment unasked.
    setFocusPolicy(Qt::StrongFocus);
}

void AssignmentComboBox::setRowName(const QString& rowName) {
    // On Linux Qt gives an editable combo box's text as its accessible name, whatever is set
    // here; the description carries the row there. Elsewhere the name does.
    setAccessibleName(rowName);
    setAccessibleDescription(rowName);
}

void AssignmentComboBox::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void AssignmentComboBox::focusInEvent(QFocusEvent* event) {
    if (!completes_) {
        completes_ = true;
        // Typing offers the list items that start with the typed text, in a list below the box;
        // the text changes only when the user picks one. Inline completion would put text the
        // user never chose into the box as soon as the focus leaves, and a case-insensitive
        // completer makes the box turn "f1" into "F1" when its editing ends.
        auto* completer = new QCompleter(model(), lineEdit());
        completer->setCaseSensitivity(Qt::CaseSensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->setCompletionColumn(modelColumn());
        setCompleter(completer);
        // While that list shows, it has the keys.
        if (onPopup) onPopup(*completer->popup());
    }
    QComboBox::focusInEvent(event);
}

void AssignmentComboBox::showPopup() {
    if (!listMade_) {
        listMade_ = true;
        setItemDelegate(new FixedHeightDelegate(kItemHeight, this));
        // Rows of one height: the list lays out a million items without asking each its size.
        if (auto* list = qobject_cast<QListView*>(view())) {
            list->setUniformItemSizes(true);
            list->setLayoutMode(QListView::Batched);
        }
    }
    if (onPopup) onPopup(*view());
    QComboBox::showPopup();
}

}  // namespace dialdeck::app
