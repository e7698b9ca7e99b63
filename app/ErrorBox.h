#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "keymap/TextFiles.h"

class QWidget;

namespace dialdeck::app {

// Shows an error to the user: the box's title and its text, both ready to show.
using ErrorPresenter = std::function<void(const QString& title, const QString& text)>;

// Asks after a failed save at close: true when the user chose to close without saving.
using CloseWithoutSavingQuestion = std::function<bool(const QString& title, const QString& text)>;

// The program's name as error boxes show it: the program file's name up to its first dot, every
// letter after the first in lower case ("/opt/PROJECT2.EXE" gives "Project2").
QString errorBoxTitle(const QString& programFilePath);

// The message with a full stop added, unless it is empty or already ends in a full stop or in a
// character that sorts below one (a blank, a quote, a line break...).
std::string withFullStop(std::string message);

// The error box: critical icon, one OK button, modal; title from the running program's file.
void showErrorBox(QWidget* parent, const QString& title, const QString& text);

// The error box of a failed save at close: OK (the default, also Esc), which keeps the window,
// and "Close without saving".
enum class SaveErrorChoice { Ok, CloseWithoutSaving };
SaveErrorChoice showSaveErrorBox(QWidget* parent, const QString& title, const QString& text);

// Claims the current directory for this program. When another Dialdeck holds it, says so
// (through present, or the error box) and gives nothing: the program must end without touching
// the files.
std::unique_ptr<keymap::FolderLock> lockWorkingFolder(keymap::TextFiles& files,
                                                      const ErrorPresenter& present = {});

}  // namespace dialdeck::app
