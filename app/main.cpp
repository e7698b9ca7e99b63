// dialdeck: the phone's keypad on the computer's keyboard.

#include <QApplication>

#include "app/Form1.h"
#include "app/Form2.h"
#include "app/NoticePump.h"
#include "app/Pictures.h"
#include "host/linux/LinuxHost.h"
#include "host/linux/PosixTextFiles.h"

int main(int argc, char* argv[]) {
    // Windows programs of this kind set the GUI thread's locale to Russian (1049) here. Linux has
    // no thread locale, and nothing in Dialdeck reads one, so there is nothing to set.
    QApplication application(argc, argv);
    QApplication::setWindowIcon(dialdeck::app::dialdeckIcon());

    dialdeck::hostlinux::PosixTextFiles files;  // the current directory, at each operation
    dialdeck::hostlinux::LinuxHost host;
    dialdeck::app::NoticePump pump(host);
    dialdeck::app::TForm1 form1(files, host);
    dialdeck::app::TForm2 form2;
    form1.setAuthorBox(&form2);

    form1.show();
    form1.activateWindow();  // a session without a window manager activates nothing itself
    return QApplication::exec();
}
