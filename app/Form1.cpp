#include "app/Form1.h"

#include "app/AssignmentComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>

#include "app/KeyTranslation.h"
#include "app/Pictures.h"
#include "keymap/KeyDispatch.h"

namespace dialdeck::app {

namespace {

constexpr int kClientWidth = 395;
constexpr int kClientHeight = 585;
constexpr int kBoxWidth = 70;
constexpr int kBoxHeight = 21;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

QString qLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    setAutoSizedText(label, text);
    return label;
}

}  // namespace

QFont windowFont() {
    // Faces with the narrow metrics of the classic dialog font first, any sans font after them.
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

std::string ComboAssignmentBoxes::boxText(int box) const {
    const auto i = static_cast<std::size_t>(box - 1);
    const QString now = boxes_.at(i)->currentText();
    return now == shown_.at(i) ? given_.at(i) : now.toStdString();
}

void ComboAssignmentBoxes::setBoxText(int box, const std::string& text) {
    const auto i = static_cast<std::size_t>(box - 1);
    QComboBox* combo = boxes_.at(i);
    combo->setEditText(qText(text));
    given_.at(i) = text;
    shown_.at(i) = combo->currentText();
}

void ComboAssignmentBoxes::setListItems(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items) list.append(qText(item));
    // Resetting the model rewrites every box's text; the texts must stay.
    std::array<QString, keymap::kBoxCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = boxes_[i]->currentText();
    static_cast<QStringListModel*>(boxes_[0]->model())->setStringList(list);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        boxes_[i]->setCurrentIndex(-1);
        boxes_[i]->setEditText(texts[i]);
    }
}

TForm1::TForm1(keymap::TextFiles& files, usb::Host& host, ErrorPresenter presentError,
               QWidget* parent)
    : QMainWindow(parent), files_(files), presentError_(std::move(presentError)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Dialdeck"));
    setWindowIcon(dialdeckIcon());
    // A fixed single-line frame: close box and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(windowFont());
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    createStatusLines(client);
    createKeypad(client);
    createAssignmentTable(client);
    createEditBox(client);
    createLinks(host);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    createMenu();
    // The window takes the size of the menu bar and the fixed client area, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    routeKeysOf(Edit1);
    routeKeysOf(Memo1);
    // The Menu row's boxes route nothing. A box's open list has the focus while it is shown; its
    // keys are the box's keys.
    for (int box = 1; box <= 42; ++box) {
        routeKeysOf(comboBox(box));
        static_cast<AssignmentComboBox*>(comboBox(box))->onPopup = [this](QAbstractItemView& list) {
            if (!routedControls_.contains(&list)) routeKeysOf(&list);
        };
    }
    Edit1->setFocus();

    FormCreate();
}

TForm1::~TForm1() = default;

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
        auto* button = new QToolButton(GroupBox6);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(key.number));
        button->setGeometry(key.left, key.top, kKeypadButtonSize, kKeypadButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCheckable(false);
        button->setAutoRaise(false);
        if (key.picture == KeypadPicture::None) {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setText(qLatin1(key.caption));
        } else {
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setIconSize(QSize(kKeypadPictureSize, kKeypadPictureSize));
            button->setIcon(QIcon(keypadPicture(key.picture)));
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
    auto makeBox = [this, &standIn, keyNames](int number, int left, int top) {
        auto* box = new AssignmentComboBox(standIn, GroupBox1);
        box->setModel(keyNames);
        box->setObjectName(QStringLiteral("ComboBox%1").arg(number));
        box->setInsertPolicy(QComboBox::NoInsert);  // typing sets the text, not the list
        box->setGeometry(left, top, kBoxWidth, kBoxHeight);
        ComboBoxes.at(number - 1) = box;
    };
    int top = 32;
    for (const phonekeys::PhoneKey& row : phonekeys::kPhoneKeys) {
        makeLabel(GroupBox1, QStringLiteral("Label%1").arg(row.rowLabel).toLatin1().constData(),
                  qLatin1(row.rowCaption), 8, top);
        makeBox(row.keyBox, 80, top);
        makeBox(row.alternativeBox, 160, top);
        top += 24;
    }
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
            QWidget::setTabOrder(previous, comboBox(number));
            previous = comboBox(number);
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

void TForm1::createLinks(usb::Host& host) {
    // Each link lists the phones attached now; those are opened or switched only at the next
    // arrival notice.
    MotoP2KMode1 = std::make_unique<p2k::TMotoP2KMode>(host);
    MotoP2KMode1->SetOnArrival([this](p2k::TMotoP2KMode& sender) { MotoP2KMode1Arrival(sender); });
    MotoATMode1 = std::make_unique<at::TMotoATMode>(host);
    MotoATMode1->SetOnArrival([this](at::TMotoATMode& sender) { MotoATMode1Arrival(sender); });
}

void TForm1::MotoP2KMode1Arrival(p2k::TMotoP2KMode&) {
    // Only the first phone is ever opened; opening an open one does nothing.
    if (p2k::TMotoP2KModemItem* item = MotoP2KMode1->DeviseList().GetItem(0)) item->Open();
}

void TForm1::MotoATMode1Arrival(at::TMotoATMode&) {
    // Every listed modem that opens (or is open) is told to switch to P2K mode; it then leaves
    // as a modem and comes back with its P2K interface.
    at::TMotoATModemList& modems = MotoATMode1->DeviseList();
    const std::int32_t count = modems.Count();
    for (std::int32_t i = 0; i < count; ++i) {
        at::TMotoATModemItem* modem = modems.GetItem(i);
        if (modem != nullptr && modem->Open()) modem->SwitchMode(at::kModeP2K);
    }
}

void TForm1::routeKeysOf(QWidget* control) {
    routedControls_.insert(control);
    control->installEventFilter(this);
}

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

void TForm1::N2Click() {
    close();
}

void TForm1::N4Click() {
    try {
        assignment_.RestoreDefaults();
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void TForm1::N7Click() {
    if (authorBox_ != nullptr) authorBox_->exec();
}

void TForm1::Timer1Timer() {
    QString telephone = QStringLiteral("Telephone not phound");
    QString cable = QStringLiteral("Try cable again");
    if (p2k::TMotoP2KModemItem* item = MotoP2KMode1->DeviseList().GetItem(0);
        item != nullptr && item->IsOpen()) {
        telephone.clear();
        cable = QStringLiteral("Telephone phound");
    }
    setAutoSizedText(Label24, telephone);
    setAutoSizedText(Label25, cable);
}

void TForm1::SpeedButtonClick(int number) {
    clickAction(kKeypadButtons.at(number - 1).keyIndex);
}

void TForm1::clickAction(phonekeys::KeyIndex keyIndex) {
    // Whether the phone took the key is not shown; the link reports it to nobody.
    if (p2k::TMotoP2KModemItem* item = MotoP2KMode1->DeviseList().GetItem(0)) {
        item->PressKey(keyIndex);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && routedControls_.contains(watched)) {
        dispatchKey(*static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);  // the control still handles its key
}

bool TForm1::event(QEvent* event) {
    // The window's own key-downs: only those that reach it while none of its controls holds the
    // focus. A key that a control ignored travels on to the window too; that one was dispatched
    // already by its control's route, or must not be (the Menu row's boxes).
    if (event->type() == QEvent::KeyPress && focusWidget() == nullptr) {
        dispatchKey(*static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::event(event);
}

void TForm1::dispatchKey(const QKeyEvent& event) {
    std::uint16_t key = virtualKeyOf(event);
    FormKeyDown(key);
}

void TForm1::FormKeyDown(std::uint16_t& Key) {
    keymap::FormKeyDown(Key, boxes_, [this](int number) { speedButton(number)->click(); });
}

void TForm1::reportError(const std::exception& error) {
    const QString title = errorBoxTitle(QCoreApplication::applicationFilePath());
    const QString text = qText(withFullStop(error.what()));
    if (presentError_) {
        presentError_(title, text);
    } else {
        // While the window is still being built, the box centres on the screen instead.
        showErrorBox(isVisible() ? this : nullptr, title, text);
    }
}

bool TForm1::closeAfterFailedSave(const std::exception& error) {
    const QString title = errorBoxTitle(QCoreApplication::applicationFilePath());
    const QString text = qText(withFullStop(error.what()));
    if (askCloseWithoutSaving_) return askCloseWithoutSaving_(title, text);
    if (presentError_) {
        presentError_(title, text);
        return false;
    }
    return showSaveErrorBox(this, title, text) == SaveErrorChoice::CloseWithoutSaving;
}

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        centreOnScreen(this);
    }
    QMainWindow::showEvent(event);
}

void setAutoSizedText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace dialdeck::app
