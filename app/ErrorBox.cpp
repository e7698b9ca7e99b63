/*
 * Builds the titles and texts of error boxes, shows them modally, and turns a working folder
 * already in use into such a box and a null lock. The message boxes block their caller until the
 * user answers.
 */
#include "app/ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace dialdeck::app {

QString errorBoxTitle(const QString& programFilePath) {
    const QString name = QFileInfo(programFilePath).fileName().section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

std::string withFullStop(std::string message) {
    // The cast makes bytes from 0x80 up, as in UTF-8 letters, sort above the full stop even where
    // char is signed. "(disk full)" stays as it is, since ')' sorts below.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

void showErrorBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.exec();
}

SaveErrorChoice showSaveErrorBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    QPushButton* closeAnyway =
        box.addButton(QStringLiteral("Close without saving"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Ok);
    // Esc or closing the box counts as OK, so neither gives up the unsaved assignment.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == closeAnyway ? SaveErrorChoice::CloseWithoutSaving
                                              : SaveErrorChoice::Ok;
}

std::unique_ptr<keymap::FolderLock> lockWorkingFolder(keymap::TextFiles& files,
                                                      const ErrorPresenter& present) {
    try {
        // Only FolderInUse ends in a box and null; other exceptions go on to the caller.
        return files.lockFolder();
    } catch (const keymap::FolderInUse& inUse) {
        const QString title = errorBoxTitle(QCoreApplication::applicationFilePath());
        const QString text = QString::fromStdString(withFullStop(inUse.what()));
        if (present) {
            present(title, text);
        } else {
            showErrorBox(nullptr, title, text);
        }
        return nullptr;
    }
}

}  // namespace dialdeck::app
