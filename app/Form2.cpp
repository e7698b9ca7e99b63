/*
 * Builds a small fixed-size credits box and closes it again. The button's click and the timer's
 * tick lead to the same slot, which rejects the dialog only while it is visible, so ticks that
 * find it hidden change nothing. Each showing first centres the box on the screen.
 */
#include "app/Form2.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "app/Drawing.h"

namespace dialdeck::app {

TForm2::TForm2(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Автор"));
    setFixedSize(246, 60);
    setFont(windowFont());
    // A copy of the inherited palette: only these four roles change, the others keep their
    // colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::Button, Qt::black);
    colours.setColor(QPalette::ButtonText, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);

    Label1 = makeLabel(this, "Label1", QStringLiteral("Dialdeck works a Motorola phone"), 8, 8);
    Label2 = makeLabel(this, "Label2", QStringLiteral("from the computer's keyboard."), 8, 24);
    Label3 = makeLabel(this, "Label3", QStringLiteral("By its developers"), 8, 40);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Close"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton1->setAutoRaise(true);  // flat: no frame until the mouse is over it
    // A click leaves the focus where it was, and Tab does not reach the button; Escape still
    // closes the box, as in any QDialog.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setGeometry(104, 40, 137, 17);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm2::SpeedButton1Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // In milliseconds, repeating, and not restarted by a showing: a box shown 7 s after the last
    // tick closes after about 3 s.
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TForm2::SpeedButton1Click);
    Timer1->start();
}

void TForm2::SpeedButton1Click() {
    // Ends a modal showing with the cancel result; a hidden box stays as it is.
    if (isVisible()) reject();
}

void TForm2::showEvent(QShowEvent* event) {
    centreOnScreen(this);
    QDialog::showEvent(event);
}

}  // namespace dialdeck::app
