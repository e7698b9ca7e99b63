#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include "host/Platform.h"

class QSocketNotifier;

namespace dialdeck::app {

class TForm1;

// Ends the program as File > Exit does when nobody is there to answer a box: on the system's
// end requests (SIGTERM, SIGINT, SIGHUP; a console's Ctrl-C or close), at the end of the desktop
// session, and when the display goes away. The window's own close saves the assignment; a save
// that fails asks nobody: the window closes without saving (the file stays as it was), the
// reason goes to standard error, and the program ends with status 1 (0 when saved).
class UnattendedEnding : public QObject {
    Q_OBJECT

  public:
    // Makes the system's end requests wait for this object; announce is called on any thread.
    using Watch = std::function<std::unique_ptr<platform::EndRequests>(std::function<void()>)>;

    // programName: the prefix of the lines on standard error. watch: how the system's end
    // requests are watched (platform::watchEndRequests); empty for none.
    explicit UnattendedEnding(QString programName, const Watch& watch = {},
                              QObject* parent = nullptr);
    ~UnattendedEnding() override;

    // The window to close. Until it is set, an end request ends the program at once, as it
    // would have: nothing can have been edited yet.
    void setWindow(TForm1* window);

    // Closes the window without a box, for the reason `why` ("SIGTERM"). An open menu or box
    // is put away first and the close follows once its loop has ended; with wait false (the
    // display is going now), the close is tried at once. Gives false when nothing was closed.
    bool closeLikeExit(const QString& why, bool wait = true);

    // Whether the program ended (or is ending) this way, and its status: the program's exit
    // status then, whatever the event loop gives back.
    bool ended() const { return ended_; }
    int status() const { return status_; }

  private:
    void takeRequests();
    void displayLost();

    QString programName_;
    std::unique_ptr<platform::EndRequests> requests_;
    QSocketNotifier* notifier_ = nullptr;
    QPointer<TForm1> window_;
    bool ended_ = false;
    int status_ = 0;
    int passes_ = 0;
};

}  // namespace dialdeck::app
