// dialdeckctl without Qt: Dialdeck's links from the command line (list, switch, press, type).
// The build with the windows makes it from app/ctl_main.cpp instead.

#include "ctl/SystemMain.h"

int main(int argc, char* argv[]) {
    return dialdeck::ctl::systemMain(argc, argv, {});
}
