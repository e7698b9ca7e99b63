#!/usr/bin/env python3
"""dialdeckctl.exe under wine with text outside the ANSI code page: a Cyrillic argument and a
layout in a Cyrillic folder reach it whole, and a console shows its answers as they are (as a
pipe gets them in UTF-8). Usage: ctl_text_test.py <emulator and its options> -- <dialdeckctl.exe>"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time


def on_console(command, timeout=120):
    """Runs the command on a pseudo-terminal, which wine makes the program's console; gives its
    status and what the console showed, without the terminal's control sequences."""
    master, slave = os.openpty()
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    shown = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if select.select([master], [], [], 0.5)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the last holder of the terminal is gone
                break
            if not chunk:
                break
            shown += chunk
        elif process.poll() is not None:
            break
    os.close(master)
    status = process.wait(timeout=max(1, deadline - time.monotonic()))
    text = shown.decode("utf-8", errors="replace")
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", " ", text).replace("\r", "")
    return status, text


def main():
    split = sys.argv.index("--")
    emulator = sys.argv[1:split]
    ctl = sys.argv[split + 1]
    failures = []
    folder = tempfile.mkdtemp(prefix="Тест Ä ")
    try:
        with open(os.path.join(folder, "раскладка.txt"), "w", encoding="utf-8") as layout:
            layout.write("2 а б в\n3 п р и\n")
        with open(os.path.join(folder, "плохая.txt"), "w", encoding="utf-8") as layout:
            layout.write("2 а б\nfrob x\n")
        windows = "Z:" + folder.replace("/", "\\") + "\\"

        def check(what, args, want_status, *wanted):
            for name, run in (("console", on_console),
                              ("pipe", lambda c: pipe(c))):
                status, text = run(emulator + [ctl] + args)
                squeezed = re.sub(r"\s+", " ", text)
                missing = [w for w in wanted if w not in squeezed]
                if status != want_status or missing:
                    failures.append(f"{what} ({name}): status {status}, wanted {want_status}; "
                                    f"missing {missing} in:\n{text}")

        def pipe(command):
            result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    timeout=120)
            return result.returncode, result.stdout.decode("utf-8", errors="replace")

        check("a Cyrillic argument and layout path",
              ["type", "--dry-run", "--advance", "right", "--layout", windows + "раскладка.txt",
               "пр"], 0, "3 'п'", "3 'р'")
        check("a message names the Cyrillic path as it is",
              ["type", "--dry-run", "--layout", windows + "плохая.txt", "а"], 2,
              "'" + windows + "плохая.txt', line 2: unknown key 'frob'")
        check("a Cyrillic character the shipped layout lacks",
              ["type", "--dry-run", "Привет"], 2, "character 1, 'П', is on no key")
        check("/? as text after --", ["type", "--dry-run", "--advance", "right", "--", "/?"], 0,
              "'/'", "'?'")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
