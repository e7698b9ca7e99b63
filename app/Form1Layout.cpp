#include <algorithm>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "app/AssignmentComboBox.h"
#include "app/Drawing.h"
#include "app/Form1.h"
#include "app/KeypadPictureButton.h"
#include "app/Pictures.h"
#include "app/ScrolledClientArea.h"
#include "app/TypeTextWindow.h"

// The parts of the main window and where they stand.

namespace dialdeck::app {

namespace {

constexpr int kClientWidth = 395;
constexpr int kClientHeight = 585;
constexpr int kBoxWidth = 70;
constexpr int kBoxHeight = 21;

QString qLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QWidget* TForm1::createClientArea() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    clientArea_ = client;
    return client;
}

void TForm1::fitToScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    // The frame is known once the window is shown; before, the room may come out a little large,
    // and the next move (the frame's arrival among them) looks again.
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QRect available = screen->availableGeometry();
    const QSize room = available.size().shrunkBy(frame) -
                       QSize(0, menuBar()->isVisible() ? menuBar()->sizeHint().height() : 0);
    const QSize client = clientArea_->size();
    // The client area changes hands; the focus stays where it was.
    QWidget* const focused = clientArea_->isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    const auto keepFocus = [focused] {
        if (focused != nullptr && !focused->hasFocus()) focused->setFocus(Qt::OtherFocusReason);
    };
    if (client.width() <= room.width() && client.height() <= room.height()) {
        if (scroller_ != nullptr) {
            QWidget* whole = scroller_->takeClient();
            const std::unique_ptr<QWidget> gone(takeCentralWidget());  // now, not later
            scroller_ = nullptr;
            setCentralWidget(whole);
            whole->show();
            layout()->activate();
            keepFocus();
        }
        return;
    }
    if (scroller_ == nullptr) {
        QWidget* whole = takeCentralWidget();
        scroller_ = new ScrolledClientArea(whole, this);
        setCentralWidget(scroller_);
        scroller_->show();
        keepFocus();
    }
    // A scroll bar takes room beside the client area where it can, and makes the other one needed
    // where it cannot.
    // As wide as the scroll area's own bars are, which a style may make wider than its plain
    // metric says.
    const int bar = std::max(scroller_->verticalScrollBar()->sizeHint().width(),
                             scroller_->horizontalScrollBar()->sizeHint().height());
    bool down = client.height() > room.height();
    const bool across = client.width() + (down ? bar : 0) > room.width();
    down = down || client.height() + (across ? bar : 0) > room.height();
    // A direction that needs no scrolling shows no bar, whatever the style thinks of a bar's
    // room meanwhile.
    scroller_->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroller_->setFixedSize(std::min(client.width() + (down ? bar : 0), room.width()),
                            std::min(client.height() + (across ? bar : 0), room.height()));
    // The window, smaller now, goes where it is whole on the screen.
    layout()->activate();
    QRect placed = frameGeometry();
    placed.moveLeft(std::clamp(placed.left(), available.left(),
                               std::max(available.left(), available.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), available.top(),
                              std::max(available.top(), available.bottom() - placed.height() + 1)));
    if (placed.topLeft() != frameGeometry().topLeft()) move(placed.topLeft());
}

void TForm1::fitToScreenSoon() {
    // Once the event at hand is through: a move to another screen tells of the screen before the
    // window's new geometry has landed, which would undo a size set now.
    fitAfterThisEvent_.ask();
}

void TForm1::followScreen(QScreen* screen) {
    disconnect(screenRoom_);
    if (screen != nullptr) {
        screenRoom_ =
            connect(screen, &QScreen::availableGeometryChanged, this, &TForm1::fitToScreenSoon);
    }
    fitToScreenSoon();
}

void TForm1::createStatusLines(QWidget* client) {
    Label24 = makeLabel(client, "Label24", QStringLiteral("Telephone"), 256, 548);
    Label25 = makeLabel(client, "Label25", QStringLiteral("Cable"), 256, 564);

    Memo1 = new QPlainTextEdit(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 600, 185, 89);  // below the client area: never seen
    Memo1->setEnabled(false);
}

void TForm1::createKeypad(QWidget* client) {
    GroupBox6 = new QGroupBox(QStringLiteral("Telephone keyboard"), client);
    GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
    GroupBox6->setGeometry(256, 8, 127, 295);
    for (const KeypadButton& key : kKeypadButtons) {
        QToolButton* button = key.picture == KeypadPicture::None
                                  ? new QToolButton(GroupBox6)
                                  : new KeypadPictureButton(key.picture, GroupBox6);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(key.number));
        button->setGeometry(key.left, key.top, kKeypadButtonSize, kKeypadButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCheckable(false);
        button->setAutoRaise(false);
        // A pictured button would otherwise be known to a screen reader by its group's title.
        button->setAccessibleName(qLatin1(key.spokenName));
        if (key.picture == KeypadPicture::None) {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setText(qLatin1(key.caption));
        }
        connect(button, &QToolButton::clicked, this,
                [this, number = key.number] { SpeedButtonClick(number); });
        SpeedButtons.at(key.number - 1) = button;
    }
}

void TForm1::createAssignmentTable(QWidget* client) {
    GroupBox1 = new QGroupBox(QStringLiteral("Adjustments"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 241, 569);
    makeLabel(GroupBox1, "Label11", QStringLiteral("Key:"), 80, 16);
    makeLabel(GroupBox1, "Label12", QStringLiteral("Alternative:"), 160, 16);

    QCompleter standIn;
    auto* keyNames = new QStringListModel(this);  // one list for every box
    auto makeBox = [this, &standIn, keyNames](int number, int left, int top, const QString& row) {
        auto* box = new AssignmentComboBox(standIn, *keyNames, GroupBox1);
        box->setRowName(row);
        box->setObjectName(QStringLiteral("ComboBox%1").arg(number));
        box->setInsertPolicy(QComboBox::NoInsert);  // typing sets the text, not the list
        box->setGeometry(left, top, kBoxWidth, kBoxHeight);
        ComboBoxes.at(number - 1) = box;
    };
    int top = 32;
    for (const phonekeys::PhoneKey& row : phonekeys::kPhoneKeys) {
        makeLabel(GroupBox1, QStringLiteral("Label%1").arg(row.rowLabel).toLatin1().constData(),
                  qLatin1(row.rowCaption), 8, top);
        const QString spoken = qLatin1(row.spokenName);
        makeBox(row.keyBox, 80, top, QStringLiteral("%1, key").arg(spoken));
        makeBox(row.alternativeBox, 160, top, QStringLiteral("%1, alternative").arg(spoken));
        top += 24;
    }
}

void TForm1::attachLists() const {
    for (QComboBox* box : ComboBoxes) static_cast<AssignmentComboBox*>(box)->attachList();
}

void TForm1::attachListsAfterFirstPaint() {
    // Within the event loop's next turn, once the window has shown itself: what its first paint
    // would otherwise wait for without need.
    if (painted_) return;
    painted_ = true;
    QTimer::singleShot(0, this, [this] { attachLists(); });
}

void TForm1::createEditBox(QWidget* client) {
    Edit1 = new QLineEdit(QStringLiteral("If telephone do not react then put cursor here"), client);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(256, 312, 129, 21);
    Edit1->setCursorPosition(0);

    // Edit1 first, then the assignment boxes row by row, Key box before Alternative box.
    QWidget* previous = Edit1;
    for (const phonekeys::PhoneKey& row : phonekeys::kPhoneKeys) {
        for (int number : {row.keyBox, row.alternativeBox}) {
            QWidget::setTabOrder(previous, ComboBoxes.at(number - 1));
            previous = ComboBoxes.at(number - 1);
        }
    }
}

void TForm1::createMenu() {
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);  // part of the window, above the client area
    auto addMenu = [bar](const char* name, const QString& caption) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };
    auto addItem = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };

    QMenu* file = addMenu("N1", QStringLiteral("&File"));
    N1 = file->menuAction();
    N2 = addItem(file, "N2", QStringLiteral("&Exit"));
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    // Ours, below the entries of old, so that each of them keeps its place and its letter.
    file->addSeparator();
    typeTextAction_ = addItem(file, "TypeText", QStringLiteral("&Type text..."));
    connect(typeTextAction_, &QAction::triggered, this, [this] {
        TypeTextWindow& window = typeTextWindow();
        window.show();
        window.raise();
        window.activateWindow();
    });

    QMenu* adjustments = addMenu("N3", QStringLiteral("&Abjustments"));
    N3 = adjustments->menuAction();
    N4 = addItem(adjustments, "N4", QStringLiteral("&By default"));
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);

    QMenu* help = addMenu("N5", QStringLiteral("&?"));
    N5 = help->menuAction();
    N6 = addItem(help, "N6", QStringLiteral("&About programm"));
    N6->setEnabled(false);
    N7 = addItem(help, "N7", QStringLiteral("A&utor"));
    connect(N7, &QAction::triggered, this, &TForm1::N7Click);
}

}  // namespace dialdeck::app
