#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace dialdeck::app {

// The font of both windows: a sans font of 11-pixel characters, the size of the classic 8-point
// dialog font.
QFont windowFont();

// Sets a label's text and sizes the label to it.
void setAutoSizedText(QLabel* label, const QString& text);

// A plain-text label named name, at (left, top) in parent, sized to its text.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top);

// Centres a window on its screen's available area.
void centreOnScreen(QWidget* window);

}  // namespace dialdeck::app
