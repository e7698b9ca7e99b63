#include "app/AssignmentComboBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>

namespace dialdeck::app {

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
    if (onPopup) onPopup(*view());
    QComboBox::showPopup();
}

}  // namespace dialdeck::app
