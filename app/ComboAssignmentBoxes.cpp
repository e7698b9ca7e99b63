#include "app/ComboAssignmentBoxes.h"

#include <QComboBox>
#include <QStringListModel>

namespace dialdeck::app {

std::string ComboAssignmentBoxes::boxText(int box) const {
    const auto i = static_cast<std::size_t>(box - 1);
    const QString now = boxes_.at(i)->currentText();
    return now == shown_.at(i) ? given_.at(i) : now.toStdString();
}

void ComboAssignmentBoxes::setBoxText(int box, const std::string& text) {
    const auto i = static_cast<std::size_t>(box - 1);
    QComboBox* combo = boxes_.at(i);
    combo->setEditText(QString::fromStdString(text));
    given_.at(i) = text;
    shown_.at(i) = combo->currentText();
}

void ComboAssignmentBoxes::setListItems(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items) list.append(QString::fromStdString(item));
    // Resetting the model rewrites every box's text; the texts must stay.
    std::array<QString, keymap::kBoxCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = boxes_[i]->currentText();
    static_cast<QStringListModel*>(boxes_[0]->model())->setStringList(list);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        boxes_[i]->setCurrentIndex(-1);
        boxes_[i]->setEditText(texts[i]);
    }
}

}  // namespace dialdeck::app
