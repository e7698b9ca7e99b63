#include <QCloseEvent>
#include <QCoreApplication>
#include <QScopedValueRollback>

#include "app/Form1.h"
#include "app/TypeTextWindow.h"

// The assignment files: loaded when the window is made, saved at each edit the user finishes and
// at every close, the defaults restored from the menu; and the error boxes of a failed load or
// save.

namespace dialdeck::app {

void TForm1::FormCreate() {
    // Each file on its own: without the list of key names the assignment still works the keys.
    try {
        assignment_.LoadKeyNames();
    } catch (const std::exception& error) {
        reportError(error);
    }
    try {
        assignment_.LoadAssignment();
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void TForm1::saveFinishedEditSoon() {
    // After the event that finished the edit, which may still change the box's text; one save
    // for the several signals of one edit.
    saveAfterThisEvent_.ask();
}

void TForm1::saveFinishedEdit() {
    // A finished edit goes to disk at once, so that an ending that runs none of our code (the
    // Wayland platform's _exit when the compositor dies, SIGKILL, a power cut) loses nothing the
    // user finished. Nothing changed writes nothing. A save that fails says so once; the user
    // goes on editing, the saves go on being tried, silently, until one succeeds, and the close
    // says it again with its own box.
    if (saveBoxShown_) return;
    try {
        assignment_.SaveAssignment();
        saveFailureTold_ = false;
    } catch (const std::exception& error) {
        if (saveFailureTold_) return;
        saveFailureTold_ = true;
        const QScopedValueRollback<bool> shown(saveBoxShown_, true);
        reportError(error);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // FormClose: the assignment is saved at every close. A failed save keeps the window open
    // unless the user chooses to close without saving.
    try {
        assignment_.SaveAssignment();
        saveFailureTold_ = false;
    } catch (const std::exception& error) {
        saveFailureTold_ = true;
        const QScopedValueRollback<bool> shown(saveBoxShown_, true);
        if (!closeAfterFailedSave(error)) {
            event->ignore();
            return;
        }
    }
    // A text being typed stops before its next key, as at the Cancel button.
    if (typeTextWindow_ != nullptr) typeTextWindow_->close();
    QMainWindow::closeEvent(event);
}

void TForm1::N4Click() {
    try {
        assignment_.RestoreDefaults();
    } catch (const std::exception& error) {
        reportError(error);
        return;
    }
    saveFinishedEdit();
}

void TForm1::reportError(const std::exception& error) {
    const QString title = errorBoxTitle(QCoreApplication::applicationFilePath());
    const QString text = QString::fromStdString(withFullStop(error.what()));
    if (presentError_) {
        presentError_(title, text);
    } else {
        // While the window is still being built, the box centres on the screen instead.
        showErrorBox(isVisible() ? this : nullptr, title, text);
    }
}

bool TForm1::closeAfterFailedSave(const std::exception& error) {
    const QString title = errorBoxTitle(QCoreApplication::applicationFilePath());
    const QString text = QString::fromStdString(withFullStop(error.what()));
    if (askCloseWithoutSaving_) return askCloseWithoutSaving_(title, text);
    if (presentError_) {
        presentError_(title, text);
        return false;
    }
    return showSaveErrorBox(this, title, text) == SaveErrorChoice::CloseWithoutSaving;
}

}  // namespace dialdeck::app
