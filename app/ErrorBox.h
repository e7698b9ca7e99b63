#pragma once

#include <functional>
#include <string>

#include <QString>

class QWidget;

namespace dialdeck::app {

// Shows an error to the user: the box's title and its text, both ready to show.
using ErrorPresenter = std::function<void(const QString& title, const QString& text)>;

// The program's name as error boxes show it: the program file's name up to its first dot, every
// letter after the first in lower case ("/opt/PROJECT2.EXE" gives "Project2").
QString errorBoxTitle(const QString& programFilePath);

// The message with a full stop added, unless it is empty or already ends in a full stop or in a
// character that sorts below one (a blank, a quote, a line break...).
std::string withFullStop(std::string message);

// The error box: critical icon, one OK button, modal; title from the running program's file.
void showErrorBox(QWidget* parent, const QString& title, const QString& text);

}  // namespace dialdeck::app
