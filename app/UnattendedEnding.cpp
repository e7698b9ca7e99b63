#include "app/UnattendedEnding.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include "app/Form1.h"

namespace dialdeck::app {

namespace {

// How many times an end waits for an open menu or box to go before it closes all the same.
constexpr int kMaxPasses = 50;

// Qt's message handler takes no context: the one object that acts on a lost display, and the
// handler it stands in front of.
UnattendedEnding* displayWatcher = nullptr;
QtMessageHandler nextHandler = nullptr;

// The display's platform plugins end the process right after these warnings (the X11 one with
// exit(1), on the GUI thread); until then the boxes' texts are still there to be saved.
bool saysDisplayLost(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke"));
}

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (nextHandler != nullptr) nextHandler(type, context, message);
    static bool inside = false;
    if (displayWatcher == nullptr || inside || type != QtWarningMsg || !saysDisplayLost(message) ||
        QThread::currentThread() != displayWatcher->thread()) {
        return;
    }
    inside = true;
    displayWatcher->closeLikeExit(QStringLiteral("the display is gone"), /*wait=*/false);
    inside = false;
    // The plugin's own exit would say 1 whether the save was made or not; the status tells, as
    // at every other ending. Without a running loop (a test) the caller goes on.
    if (displayWatcher->ended() && QThread::currentThread()->loopLevel() > 0) {
        std::fflush(nullptr);
        std::exit(displayWatcher->status());
    }
}

}  // namespace

UnattendedEnding::UnattendedEnding(QString programName, const Watch& watch, QObject* parent)
    : QObject(parent), programName_(std::move(programName)) {
    if (watch) {
        requests_ = watch([this] {
            QMetaObject::invokeMethod(this, &UnattendedEnding::takeRequests, Qt::QueuedConnection);
        });
    }
    if (requests_ && requests_->fd() >= 0) {
        notifier_ = new QSocketNotifier(requests_->fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &UnattendedEnding::takeRequests);
    }
    // The session ends: nobody may be asked, and the logout must not wait for a box.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            application, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { closeLikeExit(QStringLiteral("the end of the session")); },
            Qt::DirectConnection);
    }
    if (displayWatcher == nullptr) {
        displayWatcher = this;
        nextHandler = qInstallMessageHandler(watchMessages);
    }
}

UnattendedEnding::~UnattendedEnding() {
    if (displayWatcher == this) {
        qInstallMessageHandler(nextHandler);
        displayWatcher = nullptr;
        nextHandler = nullptr;
    }
}

void UnattendedEnding::setWindow(TForm1* window) {
    window_ = window;
}

void UnattendedEnding::takeRequests() {
    while (const std::optional<platform::EndRequest> request = requests_->take()) {
        if (window_.isNull()) {
            // Still starting (a box of the start-up may be open): nothing to save.
            std::fflush(nullptr);
            std::_Exit(request->status);
        }
        closeLikeExit(QString::fromStdString(request->name));
    }
}

bool UnattendedEnding::closeLikeExit(const QString& why, bool wait) {
    if (window_.isNull() || ended_) return false;
    if (wait && passes_ < kMaxPasses) {
        // An open menu or box runs a loop of its own, and a close under way waits in its box:
        // they are put away, and the close follows once their loops have ended.
        bool putAway = false;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            putAway = true;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
            putAway = true;
        }
        if (putAway || QThread::currentThread()->loopLevel() > 1) {
            ++passes_;
            QTimer::singleShot(10, this, [this, why] { closeLikeExit(why); });
            return false;
        }
    }
    QString failure;
    window_->setCloseWithoutSavingQuestion([&failure](const QString&, const QString& text) {
        failure = text;
        return true;
    });
    window_->close();
    window_->setCloseWithoutSavingQuestion({});
    if (window_->isVisible()) return false;  // a close already under way keeps it
    ended_ = true;
    status_ = failure.isEmpty() ? 0 : 1;
    if (!failure.isEmpty()) {
        const QString line = programName_ + QStringLiteral(": ") + why +
                             QStringLiteral(
                                 ": the assignment is not saved, the file is left as "
                                 "it was: ") +
                             failure + QLatin1Char('\n');
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    // Other windows (the demo's phone) go too. Without a running loop (a test) nothing is left
    // to end, and an exit now would end the next loop before it starts.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(status_);
    return true;
}

}  // namespace dialdeck::app
