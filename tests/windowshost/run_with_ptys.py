#!/usr/bin/env python3
"""Runs a Windows test program under wine with two pseudo-terminals mapped as COM ports in
the wine prefix: the far side of the first is copied into a file the program reads, the
second is never read. Usage: run_with_ptys.py <emulator and its options> -- <program> [args]

The wine server opens the ports and takes the first as its controlling terminal, so closing
them at the end hangs it up; it shrugs that off (and lists its objects on its error output)."""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import tty

FIRST_PORT = 41  # well above the ports wine maps to the machine's serial devices


@contextlib.contextmanager
def own_prefix():
    """A wine prefix that every program run through the emulator meanwhile shares, and no
    program of another test: its ports, devices and windows are this test's alone."""
    folder = tempfile.mkdtemp(prefix="dialdeck-wine-")
    os.environ["DIALDECK_WINE_PREFIX"] = os.path.join(folder, "prefix")
    try:
        yield
    finally:
        env = dict(os.environ, WINEPREFIX=os.environ.pop("DIALDECK_WINE_PREFIX"))
        for step in ("-k", "-w"):
            subprocess.run(["wineserver", step], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)


def prefix_dosdevices(emulator):
    """The prefix's folder of drive and port links, as wine itself names it."""
    drive_c = subprocess.run(emulator + ["winepath", "-u", "C:\\"], check=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True).stdout.strip()
    return os.path.dirname(os.path.normpath(drive_c))


def free_port(dosdevices, start):
    number = start
    while os.path.lexists(os.path.join(dosdevices, "com%d" % number)):
        number += 1
    return number


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def copy_far_side(master, log):
    with open(log, "ab", buffering=0) as out:
        while True:
            try:
                data = os.read(master, 4096)
            except OSError:  # the last slave closed
                return
            if not data:
                return
            out.write(data)


def main():
    split = sys.argv.index("--")
    emulator, command = sys.argv[1:split], sys.argv[split + 1:]
    dosdevices = prefix_dosdevices(emulator)
    links = []
    fds = []
    with tempfile.TemporaryDirectory(prefix="dialdeck-ptys-") as folder:
        try:
            numbers = []
            for _ in range(2):
                master, slave = os.openpty()
                fds += [master, slave]
                tty.setraw(slave)
                number = free_port(dosdevices, numbers[-1] + 1 if numbers else FIRST_PORT)
                link = os.path.join(dosdevices, "com%d" % number)
                os.symlink(os.ttyname(slave), link)
                links.append(link)
                numbers.append(number)
            log = os.path.join(folder, "far.log")
            open(log, "wb").close()
            reader = threading.Thread(target=copy_far_side, args=(fds[0], log), daemon=True)
            reader.start()

            env = dict(os.environ)
            env["DIALDECK_TEST_PORT"] = "\\\\.\\COM%d" % numbers[0]
            env["DIALDECK_TEST_STALLED_PORT"] = "\\\\.\\COM%d" % numbers[1]
            env["DIALDECK_TEST_FAR_LOG"] = windows_path(log)
            env.setdefault("WINEDEBUG", "-all")
            return subprocess.run(emulator + command, env=env).returncode
        finally:
            for link in links:
                os.unlink(link)
            for fd in fds:
                os.close(fd)


if __name__ == "__main__":
    with own_prefix():
        sys.exit(main())
