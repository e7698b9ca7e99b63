#include "app/AssignmentComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include "keymap/NearestKeyName.h"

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

AssignmentComboBox::AssignmentComboBox(QCompleter& standIn, QAbstractItemModel& list,
                                       QWidget* parent)
    : QComboBox(parent), list_(list) {
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    edit->setCompleter(&standIn);  // an edit field with a completer gets none from Qt
    setLineEdit(edit);
    setCompleter(nullptr);
    // The wheel neither takes the focus nor, over a box without it, changes the box: a wheel
    // turned while the pointer passes over the table changes no assignment unasked.
    setFocusPolicy(Qt::StrongFocus);

    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!typing_) showWhetherItNamesAKey();
    });
    connect(edit, &QLineEdit::textEdited, this, [this] { typing_ = true; });
    connect(edit, &QLineEdit::returnPressed, this, &AssignmentComboBox::editEnds);
    connect(this, &QComboBox::activated, this, &AssignmentComboBox::editEnds);  // a pick
    // The focus gone elsewhere (Tab, a click, another window). Not a focus-out event: a box whose
    // list of completions was showing gets none when Tab takes the focus on.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (typing_ && now != this && !isAncestorOf(now)) editEnds();
    });
}

void AssignmentComboBox::attachList() {
    if (model() == &list_) return;
    // Qt makes the first item current when a box takes a list; the text the box had is put
    // back, and the box says nothing of the step between.
    const QSignalBlocker quiet(this);
    const QString text = currentText();
    setModel(&list_);
    setCurrentIndex(-1);
    setEditText(text);
}

void AssignmentComboBox::editEnds() {
    typing_ = false;
    showWhetherItNamesAKey();
}

void AssignmentComboBox::setRowName(const QString& rowName) {
    // On Linux Qt gives an editable combo box's text as its accessible name, whatever is set
    // here; the description carries the row there. Elsewhere the name does.
    rowName_ = rowName;
    setAccessibleName(rowName);
    showWhetherItNamesAKey();
}

void AssignmentComboBox::showWhetherItNamesAKey() {
    const QString text = currentText();
    const std::string bytes = text.toStdString();
    namesNoKey_ = !text.isEmpty() && !keymap::namesAKey(bytes);
    QString why;
    if (namesNoKey_) {
        constexpr int kShownLength = 40;  // of a long text, in the note
        const QString shown =
            text.size() > kShownLength ? text.left(kShownLength) + QChar(0x2026) : text;
        why = QStringLiteral("\"%1\" names no key: no key press matches it.").arg(shown);
        if (const std::optional<std::string_view> nearest = keymap::nearestKeyName(bytes)) {
            why += QStringLiteral(" Did you mean \"%1\"?")
                       .arg(QString::fromLatin1(nearest->data(),
                                                static_cast<qsizetype>(nearest->size())));
        }
    }
    // A box text that looks like markup is shown as it is, escaped; other notes stay plain text,
    // which a tooltip shows on one line.
    setToolTip(Qt::mightBeRichText(why) ? Qt::convertFromPlainText(why) : why);
    // Told to a screen reader only when it changes: each setting is an event it may speak.
    const QString description = why.isEmpty() ? rowName_ : rowName_ + QStringLiteral(". ") + why;
    if (description != accessibleDescription()) setAccessibleDescription(description);
    update();
}

void AssignmentComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    if (!namesNoKey_) return;
    QPainter painter(this);
    painter.setPen(QPen(kNoKeyFrame, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void AssignmentComboBox::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void AssignmentComboBox::focusInEvent(QFocusEvent* event) {
    attachList();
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
    attachList();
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
