#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QString>
#include <QTimer>

#include "ctl/TypeCommand.h"
#include "session/PhoneSession.h"
#include "session/Typing.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace dialdeck::app {

// "Type text...": types a text on the phone in use with the phone's multi-tap entry, on the
// same plan and rules as `dialdeckctl type` (every character checked before the first key; the
// case key; the layout file's format). The presses are taken one at a time from the event loop:
// a press, then the next on a zero timer or after the pause, so that the main window stays
// responsive and Cancel (or closing this window) stops it before the next key.
class TypeTextWindow : public QDialog {
    Q_OBJECT

  public:
    // Waits `ms` on the phone's clock and then calls `then`; by default a timer of the event
    // loop. A test with its own clock gives one that moves that clock.
    using PauseRunner = std::function<void(std::uint32_t ms, std::function<void()> then)>;

    explicit TypeTextWindow(session::PhoneSession& phones, QWidget* parent = nullptr);
    ~TypeTextWindow() override;

    void setPauseRunner(PauseRunner runner) { pauseRunner_ = std::move(runner); }

    // Type: plans the text, refuses it whole when a character cannot be typed, and starts.
    void startTyping();
    // Cancel: no further key is pressed.
    void cancelTyping();
    bool typing() const { return typing_ != nullptr; }

    QPlainTextEdit* textField() const { return text_; }
    QRadioButton* pauseChoice() const { return byPause_; }
    QRadioButton* rightChoice() const { return byRight_; }
    QSpinBox* pauseMs() const { return pauseMs_; }
    QPushButton* typeButton() const { return type_; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* layoutLabel() const { return layoutLabel_; }
    // What the last typing came to, or why it did not start.
    QString message() const;
    // The layout file, or empty for the shipped one.
    void setLayoutFile(const QString& path);

  signals:
    // A typing ended: done, cancelled, or broken off by the phone.
    void typingEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape

  private:
    void takeStep();
    void finish(const QString& message);
    void chooseLayout();

    session::PhoneSession& phones_;
    PauseRunner pauseRunner_;
    QPlainTextEdit* text_ = nullptr;
    QLabel* layoutLabel_ = nullptr;
    QString layoutFile_;
    QRadioButton* byPause_ = nullptr;
    QRadioButton* byRight_ = nullptr;
    QSpinBox* pauseMs_ = nullptr;
    QPushButton* type_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* message_ = nullptr;
    std::unique_ptr<ctl::TypingJob> job_;
    std::unique_ptr<session::Typing> typing_;
    // Bumped at every start and stop, so that a pause that ends after them takes no step.
    std::uint64_t generation_ = 0;
};

}  // namespace dialdeck::app
