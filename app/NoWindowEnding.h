#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace dialdeck::app {

// Stands around the making of the QApplication. When Qt can load no platform plugin (no X
// display to reach, no Wayland compositor, or a Wayland session without Qt's Wayland platform
// and no X display), Qt's own fatal message would abort the program (status 134) with a text
// that blames the installation. Instead, after Qt's own warnings, the program says why it
// cannot open its window on standard error, also into the file that DIALDECK_FAILURE_FILE names
// when it is set (dialdeck-start shows it on the desktop from there), and ends with status 1.
class NoWindowEnding {
  public:
    // programName: the prefix of the line on standard error ("dialdeck").
    explicit NoWindowEnding(QString programName);
    ~NoWindowEnding();
    NoWindowEnding(const NoWindowEnding&) = delete;
    NoWindowEnding& operator=(const NoWindowEnding&) = delete;

    // Why no window opens, from the environment and Qt's warnings.
    QString reason() const;

  private:
    static void watchMessages(QtMsgType type, const QMessageLogContext& context,
                              const QString& message);
    [[noreturn]] void end() const;

    QString programName_;
    QStringList warnings_;  // Qt's warnings and notes while the application is made
    QtMessageHandler next_ = nullptr;
};

}  // namespace dialdeck::app
