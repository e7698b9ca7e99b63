#!/usr/bin/env python3
"""dialdeckctl on the Win32 host under wine, against a phone that FakeDriver plays: a modem
registered in the prefix whose interface path leads to a pseudo-terminal, which turns into a
P2K interface once "AT+Mode=8" arrives. Usage:
ctl_switch_test.py <emulator and its options> -- <fake driver.exe> <dialdeckctl.exe>"""

import os
import select
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_with_ptys import own_prefix, prefix_dosdevices  # noqa: E402


def main():
    split = sys.argv.index("--")
    emulator = sys.argv[1:split]
    driver, ctl = sys.argv[split + 1:split + 3]
    failures = []

    def run(*args):
        result = subprocess.run(emulator + list(args), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=120)
        return result.returncode, result.stdout

    def check(condition, what, detail=""):
        if not condition:
            failures.append(what + (":\n" + detail if detail else ""))

    dosdevices = prefix_dosdevices(emulator)
    run(driver, "clean")
    master, slave = os.openpty()
    tty.setraw(slave)
    link = None
    try:
        code, modem = run(driver, "modem")
        modem = modem.strip()
        if code != 0 or not modem.startswith("\\\\?\\"):
            print("the fake driver made no modem:", modem)
            return 1
        # The interface path opens the pseudo-terminal: wine looks \\?\<name> up in dosdevices.
        link = os.path.join(dosdevices, modem[4:].lower())
        os.symlink(os.ttyname(slave), link)

        code, listed = run(ctl, "list")
        check(code == 0 and "modem\t" in listed and modem in listed, "list shows the modem",
              listed)

        started = time.monotonic()
        switch = subprocess.Popen(emulator + [ctl, "switch", "--timeout", "30"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        arrived = b""
        while not arrived.endswith(b"\r\n") and time.monotonic() - started < 30:
            if select.select([master], [], [], 0.5)[0]:
                arrived += os.read(master, 256)
        check(arrived == b"AT+Mode=8\r\n", "the modem got the switch command", repr(arrived))

        code, changed = run(driver, "p2k", modem)
        lines = changed.split()
        check(code == 0 and len(lines) == 2 and lines[1] == "2",
              "both links' windows got the notices", changed)
        output, _ = switch.communicate(timeout=60)
        check(switch.returncode == 0 and "the phone is in P2K mode" in output and
              "p2k\t" in output, "switch ends with the phone in P2K mode", output)
        took = time.monotonic() - started
        # The notice must end the wait at once, not the 30 s limit.
        check(took < 15, "the notice ended the wait", "%.1f s" % took)
        print(output, end="")
        print("switch took %.1f s" % took)
    finally:
        if link:
            os.unlink(link)
        run(driver, "clean")
        os.close(master)
        os.close(slave)

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    with own_prefix():
        sys.exit(main())
