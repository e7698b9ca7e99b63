#include <QCloseEvent>
#include <QCoreApplication>

#include "app/Form1.h"

// The assignment files: loaded when the window is made, saved at every close, the defaults
// restored from the menu; and the error boxes of a failed load or save.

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

void TForm1::closeEvent(QCloseEvent* event) {
    // FormClose: the assignment is saved at every close. A failed save keeps the window open
    // unless the user chooses to close without saving.
    try {
        assignment_.SaveAssignment();
    } catch (const std::exception& error) {
        if (!closeAfterFailedSave(error)) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void TForm1::N4Click() {
    try {
        assignment_.RestoreDefaults();
    } catch (const std::exception& error) {
        reportError(error);
    }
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
