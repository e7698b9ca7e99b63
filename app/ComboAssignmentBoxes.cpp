#include "app/ComboAssignmentBoxes.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStringListModel>

#include "app/AssignmentComboBox.h"

namespace dialdeck::app {

namespace {

// An edit field's own limit; a longer line read from a file raises it for its box.
constexpr int kEditLengthLimit = 32767;

// Calls `leaving` when its combo box loses the focus, before the box hands the event on to its
// edit field, which then reports that its editing is finished; `left` too when the focus went
// elsewhere for good, not to a list or menu that opened over the box.
class FocusLeaving : public QObject {
  public:
    FocusLeaving(QComboBox* combo, std::function<void()> leaving, std::function<void()> left,
                 QObject* parent)
        : QObject(parent), leaving_(std::move(leaving)), left_(std::move(left)) {
        combo->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusOut) return false;
        leaving_();
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason) left_();
        return false;
    }

  private:
    std::function<void()> leaving_;
    std::function<void()> left_;
};

}  // namespace

ComboAssignmentBoxes::ComboAssignmentBoxes(const std::array<QComboBox*, keymap::kBoxCount>& boxes)
    : boxes_(boxes), context_(std::make_unique<QObject>()) {
    picked_.fill(-1);
}

ComboAssignmentBoxes::~ComboAssignmentBoxes() = default;

void ComboAssignmentBoxes::watch(std::size_t i) {
    if (watched_.at(i)) return;
    watched_.at(i) = true;
    QComboBox* combo = boxes_.at(i);
    // activated comes only from the user: a pick in the drop-down or completion list, the wheel.
    QObject* context = context_.get();
    QObject::connect(combo, &QComboBox::activated, context, [this, i](int index) {
        if (!typingEnds_.at(i)) picked_.at(i) = index;
        editFinished();
    });
    if (QLineEdit* edit = combo->lineEdit()) {
        QObject::connect(edit, &QLineEdit::textEdited, context, [this, i] { picked_.at(i) = -1; });
        // Return, and the focus leaving the box (Tab, a click elsewhere, a menu opened), make the
        // combo box pick the first item that shows the typed text, before or after the edit
        // field reports it, within the same event; the text is still what the user typed. The
        // mark lasts until that event has been handled.
        const auto typingEnds = [this, i, context] {
            typingEnds_.at(i) = true;
            QMetaObject::invokeMethod(
                context, [this, i] { typingEnds_.at(i) = false; }, Qt::QueuedConnection);
        };
        QObject::connect(edit, &QLineEdit::returnPressed, context, [this, i, typingEnds] {
            picked_.at(i) = -1;
            typingEnds();
            editFinished();
        });
        new FocusLeaving(
            combo, typingEnds, [this] { editFinished(); }, context);
    }
}

void ComboAssignmentBoxes::editFinished() const {
    if (onEditFinished) onEditFinished();
}

std::string ComboAssignmentBoxes::boxText(int box) const {
    return boxes_.at(static_cast<std::size_t>(box - 1))->currentText().toStdString();
}

void ComboAssignmentBoxes::setBoxText(int box, const std::string& text) {
    const auto i = static_cast<std::size_t>(box - 1);
    watch(i);
    QComboBox* combo = boxes_.at(i);
    const QString shown = QString::fromStdString(text);
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->setMaxLength(std::max(kEditLengthLimit,
                                    static_cast<int>(std::min<qsizetype>(shown.size(), INT_MAX))));
    }
    combo->setEditText(shown);
    picked_.at(i) = -1;
}

int ComboAssignmentBoxes::pickedItem(int box) const {
    return picked_.at(static_cast<std::size_t>(box - 1));
}

void ComboAssignmentBoxes::setListItems(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items) list.append(QString::fromStdString(item));
    // Resetting the model rewrites the text of every box that has taken the list; the texts
    // must stay. A box that has not taken it yet takes the new one as it is.
    QAbstractItemModel* const shared = &static_cast<AssignmentComboBox*>(boxes_[0])->list();
    std::array<QString, keymap::kBoxCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = boxes_[i]->currentText();
    static_cast<QStringListModel*>(shared)->setStringList(list);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        watch(i);
        if (boxes_[i]->model() == shared) {
            boxes_[i]->setCurrentIndex(-1);
            boxes_[i]->setEditText(texts[i]);
        }
        picked_[i] = -1;
    }
}

}  // namespace dialdeck::app
