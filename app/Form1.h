#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QSet>
#include <QString>

#include "app/AfterThisEvent.h"
#include "app/ComboAssignmentBoxes.h"
#include "app/ErrorBox.h"
#include "app/Keypad.h"
#include "at/TMotoATMode.h"
#include "keymap/AssignmentFiles.h"
#include "keymap/TextFiles.h"
#include "p2k/TMotoP2KMode.h"
#include "session/DebugReport.h"
#include "session/PhoneSession.h"
#include "usb/Host.h"

class QAction;
class QComboBox;
class QDialog;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScreen;
class QTimer;
class QToolButton;

namespace dialdeck::app {

class ScrolledClientArea;
class TypeTextWindow;

// What the two status lines (Label24, Label25) say while the phone in use is open, or not.
struct StatusLines {
    QString telephone;
    QString cable;
};
StatusLines statusLinesOf(bool phoneOpen);

// The main window: the assignment table, the on-screen keypad, the edit box that catches key
// presses, the two status lines and the menu. Its parts keep the names they are known by, also
// as their objectName.
class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // files: where "Items.itm", "itemindex.itm" and "default.itm" are read and written.
    // host: the system's devices; the two links list the phones attached now and follow
    // arrivals and removals from here on. The phones attached now are served at the end of the
    // start-up as on their arrival: the first in P2K mode is opened, every modem is switched.
    // presentError: shows a failed operation's error box; empty for the standard error box.
    // Given, it also shows a failed save at close, with OK only, unless a question is set below.
    // The assignment is loaded here (FormCreate); a failure shows its box and the window stays.
    // debugSink: where the items' debug reports go from the start on (none by default: they
    // reach no handler).
    TForm1(keymap::TextFiles& files, usb::Host& host, ErrorPresenter presentError = {},
           session::DebugSink debugSink = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Asks the user after a failed save at close (title, text), instead of the error box with OK
    // and "Close without saving"; true closes the window all the same.
    void setCloseWithoutSavingQuestion(CloseWithoutSavingQuestion ask) {
        askCloseWithoutSaving_ = std::move(ask);
    }

    // The box that "Autor" shows modally; not owned.
    void setAuthorBox(QDialog* authorBox) { authorBox_ = authorBox; }

    // What every keypad button runs, for a mouse click and for a key dispatched to it alike:
    // the key press on the phone in use, if there is one.
    void clickAction(phonekeys::KeyIndex keyIndex);

    // The phones the window works: its two links, the phone in use and what is done at an
    // arrival.
    session::PhoneSession& phoneSession() { return *session_; }
    // Where the items' debug reports go (none by default: they reach no handler).
    void setDebugSink(session::DebugSink sink) { session_->setDebugSink(std::move(sink)); }

    // "Type text...": the window that types a text on the phone in use, made at its first use.
    TypeTextWindow& typeTextWindow();
    QAction* typeTextAction() const { return typeTextAction_; }

    // Box `number` with its list, as anyone who asks the window for it finds it (see
    // AssignmentComboBox: until the first paint, a box takes its list when it needs it).
    QComboBox* comboBox(int number) const {
        attachLists();
        return ComboBoxes.at(number - 1);
    }
    QToolButton* speedButton(int number) const { return SpeedButtons.at(number - 1); }

    // The window's parts; Qt's parent chain owns them.
    QLabel* Label24 = nullptr;
    QLabel* Label25 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    std::array<QToolButton*, kKeypadButtonCount> SpeedButtons{};
    QGroupBox* GroupBox1 = nullptr;
    std::array<QComboBox*, keymap::kBoxCount> ComboBoxes{};
    QLineEdit* Edit1 = nullptr;
    // The session's links.
    p2k::TMotoP2KMode* MotoP2KMode1 = nullptr;
    at::TMotoATMode* MotoATMode1 = nullptr;
    QTimer* Timer1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QAction* N7 = nullptr;

  public slots:
    // Once a second: the status lines say whether the phone in use is open.
    void Timer1Timer();
    void N2Click();
    void N4Click();
    void N7Click();
    void SpeedButtonClick(int number);

  protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The window takes the system's button-face colour.
    void paintButtonFace();
    QWidget* createClientArea();
    // Where the screen is too small for the window, its client area scrolls; where the whole
    // window fits, nothing of it differs from a window that never scrolled.
    void fitToScreen();
    void fitToScreenSoon();
    void followScreen(QScreen* screen);
    void createStatusLines(QWidget* client);
    void createKeypad(QWidget* client);
    void createAssignmentTable(QWidget* client);
    void createEditBox(QWidget* client);
    void createMenu();
    // Every assignment box takes the list they share.
    void attachLists() const;
    void attachListsAfterFirstPaint();

    void createLinks(usb::Host& host);
    void createTimer();
    void takePresentPhones();
    void MotoP2KMode1Arrival(p2k::TMotoP2KMode& Sender);
    void MotoATMode1Arrival(at::TMotoATMode& Sender);

    void routeKeys();
    void routeKeysOf(QWidget* control);
    void FormKeyDown(std::uint16_t& Key);
    // The key-down of a routed control, through FormKeyDown; true when it went to the phone.
    bool dispatchKey(const QKeyEvent& event);
    // Whether the key names a row, that is, whether its key-down will click a button.
    bool keyReachesThePhone(const QKeyEvent& event) const;

    void FormCreate();
    void saveFinishedEditSoon();
    void saveFinishedEdit();
    void reportError(const std::exception& error);
    bool closeAfterFailedSave(const std::exception& error);

    keymap::TextFiles& files_;
    std::unique_ptr<session::PhoneSession> session_;
    QAction* typeTextAction_ = nullptr;
    TypeTextWindow* typeTextWindow_ = nullptr;  // a child; made at its first use
    ErrorPresenter presentError_;
    CloseWithoutSavingQuestion askCloseWithoutSaving_;
    ComboAssignmentBoxes boxes_{ComboBoxes};
    keymap::AssignmentFiles assignment_{files_, boxes_};
    QSet<const QObject*> routedControls_;
    QDialog* authorBox_ = nullptr;
    bool centred_ = false;
    bool painted_ = false;
    QWidget* clientArea_ = nullptr;
    ScrolledClientArea* scroller_ = nullptr;
    QMetaObject::Connection screenRoom_;
    AfterThisEvent saveAfterThisEvent_{this, [this] { saveFinishedEdit(); }};
    AfterThisEvent fitAfterThisEvent_{this, [this] { fitToScreen(); }};

    // A failed save has been told to the user, and no save has succeeded since.
    bool saveFailureTold_ = false;
    // A box about a failed save is open.
    bool saveBoxShown_ = false;
};

}  // namespace dialdeck::app
