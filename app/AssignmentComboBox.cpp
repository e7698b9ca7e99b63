#include "app/AssignmentComboBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStyledItemDelegate>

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
}

void AssignmentComboBox::focusInEvent(QFocusEvent* event) {
    if (!completes_) {
        completes_ = true;
        // The completer Qt gives an editable combo box: inline, case-insensitive, over the list.
        auto* completer = new QCompleter(model(), lineEdit());
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::InlineCompletion);
        completer->setCompletionColumn(modelColumn());
        setCompleter(completer);
    }
    QComboBox::focusInEvent(event);
}

void AssignmentComboBox::showPopup() {
    if (!listMade_) {
        listMade_ = true;
        setItemDelegate(new FixedHeightDelegate(kItemHeight, this));
    }
    if (onPopup) onPopup(*view());
    QComboBox::showPopup();
}

}  // namespace dialdeck::app
