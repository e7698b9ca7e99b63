/*
 * Turns the entered text into a key plan, then presses it on the phone one step at a time from the
 * event loop. startTyping builds the plan into job_ and a session::Typing over it into typing_.
 * takeStep then presses once and schedules its own next call until the step's state is Done or
 * Failed. Every ending goes through finish, which drops both objects, unlocks the window and emits
 * typingEnded. generation_ ties each scheduled call to its run, so a timer left over from an ended
 * run does nothing.
 */
#include "app/TypeTextWindow.h"

#include <sstream>
#include <string>

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "multitap/TapPlan.h"

namespace dialdeck::app {

namespace {

// dialdeckctl's messages without its name at the head of each line.
QString withoutProgramName(const std::string& text) {
    // replace takes out every occurrence, so a message of several lines loses the name on each;
    // trimmed drops the closing newline.
    QString message = QString::fromStdString(text).trimmed();
    message.replace(QStringLiteral("dialdeckctl: "), QString());
    return message;
}

}  // namespace

TypeTextWindow::TypeTextWindow(session::PhoneSession& phones, QWidget* parent)
    : QDialog(parent), phones_(phones) {
    setObjectName(QStringLiteral("TypeTextWindow"));
    setWindowTitle(QStringLiteral("Type text"));
    // The timer is precise because a coarse one may be 5 percent off: a pause of 1000 ms could end
    // at 950, before the phone has ended the letter. With this as its context, it is dropped if
    // the window is destroyed first.
    pauseRunner_ = [this](std::uint32_t ms, std::function<void()> then) {
        QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, this, std::move(then));
    };

    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral(
        "Put the phone in a text field, in its Tap (multi-tap) entry and in lower case."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("Text"));
    text_->setAccessibleName(QStringLiteral("Text to type"));
    // Tab moves on to the next control instead of putting a tab character in the text to type.
    text_->setTabChangesFocus(true);
    layout->addWidget(text_);

    auto* layoutRow = new QHBoxLayout;
    layoutLabel_ = new QLabel;
    layoutRow->addWidget(layoutLabel_, 1);
    auto* chooseFile = new QPushButton(QStringLiteral("&Layout file..."));
    auto* shipped = new QPushButton(QStringLiteral("&Shipped layout"));
    layoutRow->addWidget(chooseFile);
    layoutRow->addWidget(shipped);
    layout->addLayout(layoutRow);
    connect(chooseFile, &QPushButton::clicked, this, &TypeTextWindow::chooseLayout);
    connect(shipped, &QPushButton::clicked, this, [this] { setLayoutFile({}); });
    setLayoutFile({});

    auto* advance = new QGroupBox(QStringLiteral("Two letters on one key"));
    auto* advanceGrid = new QGridLayout(advance);
    byPause_ = new QRadioButton(QStringLiteral("&Pause of"));
    byPause_->setChecked(true);
    pauseMs_ = new QSpinBox;
    // The range is set before the value: a new QSpinBox holds 0 to 99 and would clamp a larger
    // default. From 1 up, a pause of zero cannot be entered.
    pauseMs_->setRange(1, static_cast<int>(ctl::kLongestPauseMs));
    pauseMs_->setValue(static_cast<int>(multitap::kDefaultPauseMs));
    pauseMs_->setSuffix(QStringLiteral(" ms"));
    pauseMs_->setAccessibleName(QStringLiteral("Pause in milliseconds"));
    byRight_ = new QRadioButton(QStringLiteral("&Right ends the letter"));
    advanceGrid->addWidget(byPause_, 0, 0);
    advanceGrid->addWidget(pauseMs_, 0, 1);
    advanceGrid->addWidget(byRight_, 1, 0, 1, 2);
    // The two radio buttons share the group box as parent and so exclude each other: choosing
    // Right unchecks byPause_, which disables the pause field. Both start in agreement, checked
    // and enabled.
    connect(byPause_, &QRadioButton::toggled, pauseMs_, &QSpinBox::setEnabled);
    layout->addWidget(advance);

    progress_ = new QProgressBar;
    progress_->setFormat(QStringLiteral("%v of %m characters"));
    // Before the first typing there is no count to show (a bare bar would read "0 of 100").
    progress_->setValue(0);
    progress_->setTextVisible(false);
    layout->addWidget(progress_);
    message_ = new QLabel;
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    type_ = new QPushButton(QStringLiteral("&Type"));
    type_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"));
    cancel_->setEnabled(false);
    buttons->addWidget(type_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(type_, &QPushButton::clicked, this, &TypeTextWindow::startTyping);
    connect(cancel_, &QPushButton::clicked, this, &TypeTextWindow::cancelTyping);
    resize(420, 360);
}

TypeTextWindow::~TypeTextWindow() = default;

QString TypeTextWindow::message() const {
    return message_->text();
}

// Only the path is stored here; startTyping hands it on. A change during a typing therefore counts
// from the next start, as the running plan is already made.
void TypeTextWindow::setLayoutFile(const QString& path) {
    layoutFile_ = path;
    layoutLabel_->setText(path.isEmpty() ? QStringLiteral("Layout: the shipped one")
                                         : QStringLiteral("Layout: ") + path);
}

void TypeTextWindow::chooseLayout() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Layout file"), layoutFile_,
                                     QStringLiteral("Layouts (*.txt);;All files (*)"));
    // A dismissed dialog gives an empty path, which setLayoutFile would take as the shipped
    // layout; the layout in use stays instead.
    if (!path.isEmpty()) setLayoutFile(path);
}

// All checks come before any change to the controls, so each early return leaves the window ready
// for another try. The phone is opened last, once there is a plan with something to press.
void TypeTextWindow::startTyping() {
    if (typing()) return;
    ctl::TypeArguments arguments;
    const std::string text = text_->toPlainText().toStdString();
    // "-" alone means standard input to dialdeckctl: here it is read from the text itself.
    arguments.words = {text};
    arguments.layoutFile = layoutFile_.toStdString();
    arguments.advance = byRight_->isChecked() ? multitap::Advance::Right : multitap::Advance::Pause;
    arguments.pauseMs = static_cast<std::uint32_t>(pauseMs_->value());
    std::ostringstream out, err;
    std::istringstream in(text);
    auto prepared = ctl::prepareTyping(arguments, {out, err, in});
    // An int in place of a job means refusal; the reason is in err and becomes the window's
    // message.
    if (std::holds_alternative<int>(prepared)) {
        message_->setText(withoutProgramName(err.str()));  // nothing was pressed
        return;
    }
    // The job is kept as a member because the steps run from later events, after this function has
    // returned, and the closing messages still read its characters.
    job_ = std::make_unique<ctl::TypingJob>(std::move(std::get<ctl::TypingJob>(prepared)));
    if (job_->plan.steps.empty()) {
        job_.reset();
        message_->setText(QStringLiteral("There is no text to type."));
        return;
    }
    if (!phones_.openPhone()) {
        job_.reset();
        message_->setText(QStringLiteral(
            "No phone in P2K mode is open (\"Telephone not phound\"): nothing was typed."));
        return;
    }
    typing_ = std::make_unique<session::Typing>(phones_, job_->plan);
    // The bar counts characters, not key presses, since one character can take several presses.
    progress_->setRange(0, static_cast<int>(job_->plan.characters.size()));
    progress_->setValue(0);
    progress_->setTextVisible(true);
    message_->setText(QStringLiteral("Typing..."));
    type_->setEnabled(false);
    text_->setReadOnly(true);
    cancel_->setEnabled(true);
    // Suppose this start makes generation_ 1 and its timer keeps that 1. A cancel makes it 2 and a
    // new start 3, so the old timer finds 1 against 3 and presses nothing in the new run.
    ++generation_;
    QTimer::singleShot(0, this, [this, generation = generation_] {
        if (generation == generation_) takeStep();
    });
}

void TypeTextWindow::takeStep() {
    if (!typing_) return;
    const session::Typing::Step step = typing_->step();
    progress_->setValue(static_cast<int>(typing_->charactersDone()));
    // Builds the call that follows this step, holding the present generation by value. With last
    // it ends the typing, otherwise it takes another step.
    const auto next = [this, generation = generation_](bool last) {
        return [this, generation, last] {
            if (generation != generation_) return;  // cancelled or closed meanwhile
            if (last) {
                finish(QStringLiteral("Typed %1 characters.").arg(job_->plan.characters.size()));
            } else {
                takeStep();
            }
        };
    };
    switch (step.state) {
        case session::Typing::State::Typing:
            // Even without a pause the next press goes through the event loop, not a direct call,
            // so that a click on Cancel is handled between two keys.
            if (step.pauseMs == 0) {
                QTimer::singleShot(0, this, next(false));
            } else {
                pauseRunner_(step.pauseMs, next(false));
            }
            return;
        case session::Typing::State::Done:
            // The phone takes the last letter once its pause has passed.
            if (step.pauseMs > 0) {
                pauseRunner_(step.pauseMs, next(true));
            } else {
                // finish runs inside this call and destroys typing_, so nothing after it may use
                // the typing.
                next(true)();
            }
            return;
        case session::Typing::State::Failed: {
            // This refers into typing_, which finish resets; it is read only while the message is
            // being built. Characters count from 0 in the plan and from 1 in the message, so index
            // 0 is reported as character 1.
            const multitap::TapStep& failed = typing_->failedStep();
            finish(QStringLiteral("The phone did not take the key for character %1, \"%2\", and "
                                  "was closed: the characters before it were typed. Plug it in "
                                  "again when it answers.")
                       .arg(failed.character + 1)
                       .arg(QString::fromStdString(job_->plan.characters.at(failed.character))));
            return;
        }
        // cancelTyping reports and cleans up by itself, so nothing is left to do.
        case session::Typing::State::Cancelled:
            return;
    }
}

// Does nothing when no typing runs, so closeEvent and reject can call it unconditionally. The
// message is complete before finish drops the objects its counts come from.
void TypeTextWindow::cancelTyping() {
    if (!typing_) return;
    typing_->cancel();
    finish(QStringLiteral("Cancelled after %1 of %2 characters.")
               .arg(typing_->charactersDone())
               .arg(job_->plan.characters.size()));
}

// The new generation makes waiting timers stale. typing_ goes before job_, as it was built on that
// job's plan. The signal comes last, so a receiver finds typing() false and the controls unlocked.
void TypeTextWindow::finish(const QString& message) {
    ++generation_;
    typing_.reset();
    job_.reset();
    message_->setText(message);
    type_->setEnabled(true);
    text_->setReadOnly(false);
    cancel_->setEnabled(false);
    emit typingEnded();
}

// QDialog::closeEvent calls reject on a visible dialog, so cancelTyping may run twice; the second
// call finds no typing and typingEnded is emitted once.
void TypeTextWindow::closeEvent(QCloseEvent* event) {
    cancelTyping();
    QDialog::closeEvent(event);
}

void TypeTextWindow::reject() {
    cancelTyping();
    QDialog::reject();
}

}  // namespace dialdeck::app
