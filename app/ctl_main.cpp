// dialdeckctl: Dialdeck's links from the command line (list, switch, press, type). Built here,
// with Qt, so that --virtual type shows the virtual phone's window where there is a screen;
// everything else runs as ctl/main.cpp's build does, without a QApplication.

#include "app/TypeOnScreen.h"
#include "ctl/SystemMain.h"

int main(int argc, char* argv[]) {
    return dialdeck::ctl::systemMain(argc, argv, dialdeck::app::typeOnScreen);
}
