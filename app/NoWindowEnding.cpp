/*
 * Listens to Qt's messages while a guard stands, collecting warnings and notes for the reason it
 * gives if the fatal platform message comes. That message ends the process inside the handler; the
 * others go on to the handler installed before, which the destructor puts back.
 */
#include "app/NoWindowEnding.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QByteArray>

namespace dialdeck::app {

namespace {

// Qt's message handler takes no context: the one guard that stands.
NoWindowEnding* standing = nullptr;

QString variable(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QStringLiteral("%1 is not set").arg(QLatin1String(name))
                           : QStringLiteral("%1=%2").arg(QLatin1String(name), value);
}

}  // namespace

NoWindowEnding::NoWindowEnding(QString programName) : programName_(std::move(programName)) {
    // A second guard made while one stands installs nothing, and its destructor leaves the handler
    // alone.
    if (standing != nullptr) return;
    standing = this;
    next_ = qInstallMessageHandler(watchMessages);
}

NoWindowEnding::~NoWindowEnding() {
    if (standing != this) return;
    qInstallMessageHandler(next_);
    standing = nullptr;
}

void NoWindowEnding::watchMessages(QtMsgType type, const QMessageLogContext& context,
                                   const QString& message) {
    // Caught before it is passed on, because Qt aborts once a handler returns from a fatal
    // message.
    if (type == QtFatalMsg &&
        message.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        standing->end();
    }
    if (type == QtWarningMsg || type == QtInfoMsg) {
        // Trailing full stops go, since reason() joins the lines with semicolons and adds its own
        // stop.
        QString line = message.trimmed();
        while (line.endsWith(QLatin1Char('.'))) line.chop(1);
        standing->warnings_.append(line);
    }
    standing->next_(type, context, message);
}

QString NoWindowEnding::reason() const {
    // With QT_QPA_PLATFORM set, a platform was asked for by name, so the longer text with Qt's
    // warnings is given even without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return QStringLiteral(
            "cannot open its window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is "
            "set). Start it in a desktop session.");
    }
    QString text = QStringLiteral("cannot open its window: no display could be opened (%1, %2)")
                       .arg(variable("WAYLAND_DISPLAY"), variable("DISPLAY"));
    if (!warnings_.isEmpty())
        text += QStringLiteral("; Qt says: ") + warnings_.join(QLatin1String("; "));
    text += QLatin1Char('.');
    // The quote after wayland is left open, so a plugin name that merely begins with it, such as
    // wayland-egl, matches too.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        warnings_.join(QString()).contains(
            QLatin1String("Could not find the Qt platform plugin \"wayland"))) {
        text += QStringLiteral(" On Wayland, install Qt's Wayland platform (qt6-wayland).");
    }
    return text;
}

void NoWindowEnding::end() const {
    const QByteArray text = reason().toLocal8Bit();
    std::fprintf(stderr, "%s: %s\n", programName_.toLocal8Bit().constData(), text.constData());
    const QByteArray file = qgetenv("DIALDECK_FAILURE_FILE");
    if (!file.isEmpty()) {
        if (std::FILE* out = std::fopen(file.constData(), "w")) {
            std::fputs(text.constData(), out);
            std::fclose(out);
        }
    }
    // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
    // written out first.
    std::fflush(nullptr);
    // The application is half made: nothing of it may run on.
    std::_Exit(1);
}

}  // namespace dialdeck::app
