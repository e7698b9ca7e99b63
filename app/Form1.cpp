#include "app/Form1.h"

#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include "app/Drawing.h"
#include "app/Pictures.h"

// TForm1's members are spread by concern: the parts and their places (Form1Layout.cpp), the
// links and the status lines (Form1Links.cpp), the routing of keys and keypad clicks
// (Form1Keys.cpp), and loading and saving the assignment (Form1Files.cpp).

namespace dialdeck::app {

TForm1::TForm1(keymap::TextFiles& files, usb::Host& host, ErrorPresenter presentError,
               session::DebugSink debugSink, QWidget* parent)
    : QMainWindow(parent), files_(files), presentError_(std::move(presentError)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Dialdeck"));
    // The application's icon, drawn once for all its windows by the main block, or its own.
    const QIcon applicationIcon = QApplication::windowIcon();
    setWindowIcon(applicationIcon.isNull() ? dialdeckIcon() : applicationIcon);
    // A fixed single-line frame: close box and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(windowFont());
    paintButtonFace();

    QWidget* client = createClientArea();
    createStatusLines(client);
    createKeypad(client);
    createAssignmentTable(client);
    createEditBox(client);
    createLinks(host);
    session_->setDebugSink(std::move(debugSink));
    createTimer();
    createMenu();
    // The window takes the size of the menu bar and the fixed client area, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    routeKeys();
    boxes_.onEditFinished = [this] { saveFinishedEditSoon(); };
    Edit1->setFocus();

    FormCreate();
    // A screen reader at work may ask after any box at once.
    if (QAccessible::isActive()) attachLists();
    takePresentPhones();
}

TForm1::~TForm1() {
    // The controls go before the members that watch them: a focus leaving a box as the boxes go
    // would otherwise report a finished edit to a ComboAssignmentBoxes already gone.
    const std::unique_ptr<QWidget> controls(takeCentralWidget());
}

void TForm1::N2Click() {
    close();
}

void TForm1::N7Click() {
    if (authorBox_ != nullptr) authorBox_->exec();
}

void TForm1::paintButtonFace() {
    // Only the window colour is set: every other role goes on following the theme.
    const QPalette current = palette();
    QPalette buttonFace;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        buttonFace.setColor(group, QPalette::Window, current.color(group, QPalette::Button));
    }
    setPalette(buttonFace);
}

void TForm1::changeEvent(QEvent* event) {
    // A theme changed while the window is open brings a new button face; the window's own colour,
    // set from the old one, follows it. Setting it changes the palette once more, to no effect.
    if (event->type() == QEvent::PaletteChange &&
        palette().color(QPalette::Window) != palette().color(QPalette::Button)) {
        paintButtonFace();
    }
    QMainWindow::changeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &TForm1::followScreen);
        followScreen(screen());
        fitToScreen();  // before the first showing
        centreOnScreen(this);
    }
    QMainWindow::showEvent(event);
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (centred_) fitToScreenSoon();
}

}  // namespace dialdeck::app
