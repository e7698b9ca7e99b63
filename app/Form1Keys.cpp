#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/AssignmentComboBox.h"
#include "app/Form1.h"
#include "app/KeyTranslation.h"
#include "app/TypeTextWindow.h"
#include "keymap/KeyDispatch.h"

// Keys from the keyboard and clicks on the keypad, on their way to the phone.

namespace dialdeck::app {

void TForm1::routeKeys() {
    routeKeysOf(Edit1);
    routeKeysOf(Memo1);
    // The Menu row's boxes route nothing. A box's open list has the focus while it is shown; its
    // keys are the box's keys.
    for (int box = 1; box <= phonekeys::kBoxesBeforeMenuRow; ++box) {
        routeKeysOf(ComboBoxes.at(box - 1));
        static_cast<AssignmentComboBox*>(ComboBoxes.at(box - 1))->onPopup =
            [this](QAbstractItemView& list) {
                if (!routedControls_.contains(&list)) routeKeysOf(&list);
            };
    }
}

void TForm1::routeKeysOf(QWidget* control) {
    routedControls_.insert(control);
    control->installEventFilter(this);
}

void TForm1::SpeedButtonClick(int number) {
    clickAction(kKeypadButtons.at(number - 1).keyIndex);
}

void TForm1::clickAction(phonekeys::KeyIndex keyIndex) {
    // A key of its own in the middle of a typed text would change the letter the phone composes:
    // while "Type text..." types, the keypad and the keys wait for it.
    if (typeTextWindow_ != nullptr && typeTextWindow_->typing()) return;
    // Whether the phone took the key is not shown; its report goes to the debug sink, if any.
    session_->press(keyIndex);
}

TypeTextWindow& TForm1::typeTextWindow() {
    if (typeTextWindow_ == nullptr) typeTextWindow_ = new TypeTextWindow(*session_, this);
    return *typeTextWindow_;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (!routedControls_.contains(watched)) return QMainWindow::eventFilter(watched, event);
    const bool closedBox = qobject_cast<AssignmentComboBox*>(watched) != nullptr;
    switch (event->type()) {
        case QEvent::KeyPress:
            // A key that went to the phone is not also the closed box's: it steps through no
            // list, types nothing and opens no list, so the assignment changes only when the
            // user means it to. Edit1, and a list the user opened, still get every key.
            if (dispatchKey(*static_cast<QKeyEvent*>(event)) && closedBox) return true;
            break;
        case QEvent::ShortcutOverride:
            // Asked before a key-down whether the control wants the key itself: a key that will
            // go to the phone is the control's, so that no shortcut takes it, nor the menu bar
            // ("Alt" or "F10" assigned would otherwise also put the focus in the menu).
            if ((closedBox || watched == Edit1) &&
                keyReachesThePhone(*static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);  // the control still handles its key
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::Paint) attachListsAfterFirstPaint();
    // The window's own key-downs: only those that reach it while none of its controls holds the
    // focus. A key that a control ignored travels on to the window too; that one was dispatched
    // already by its control's route, or must not be (the Menu row's boxes).
    if (event->type() == QEvent::KeyPress && focusWidget() == nullptr) {
        dispatchKey(*static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::event(event);
}

bool TForm1::dispatchKey(const QKeyEvent& event) {
    const bool reaches = keyReachesThePhone(event);
    std::uint16_t key = virtualKeyOf(event);
    FormKeyDown(key);
    return reaches;
}

bool TForm1::keyReachesThePhone(const QKeyEvent& event) const {
    std::uint16_t key = virtualKeyOf(event);
    bool matched = false;
    keymap::FormKeyDown(key, boxes_, [&matched](int) { matched = true; });
    return matched;
}

void TForm1::FormKeyDown(std::uint16_t& Key) {
    // The button's own handler, as its click runs it: a synthetic click of the button would add
    // nothing (a click() neither shows the button pressed nor does anything else).
    keymap::FormKeyDown(Key, boxes_, [this](int number) { SpeedButtonClick(number); });
}

}  // namespace dialdeck::app
