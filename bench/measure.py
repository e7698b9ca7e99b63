#!/usr/bin/env python3
"""Runs Dialdeck's benchmarks from a Release build folder and prints one table (Markdown).

Usage: measure.py BUILD_DIR [--idle-seconds N] [--startup-runs N] [--quick]
Needs an X server on $DISPLAY (bench/run.sh starts Xvfb) for the start-up and idle figures.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), "data")
TICKS = os.sysconf("SC_CLK_TCK")


def log(text):
    print(text, file=sys.stderr, flush=True)


def run_benchmark(binary, wrapper=(), env=None, repetitions=5):
    """Google Benchmark results by name: median real and CPU time in microseconds, counters."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = [*wrapper, binary, f"--benchmark_out={out.name}", "--benchmark_out_format=json"]
        if repetitions > 1:
            command += [f"--benchmark_repetitions={repetitions}",
                        "--benchmark_report_aggregates_only=true"]
        done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True)
        if done.returncode != 0:
            raise RuntimeError(f"{binary} failed:\n{done.stderr}")
        report = json.load(open(out.name))
    results = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        counters = {k: v for k, v in b.items() if k in ("core_us", "host_us", "pause_us", "requests", "presses",
                                                       "characters")}
        results[name] = {"real": b["real_time"] * scale, "cpu": b["cpu_time"] * scale, **counters}
    return results


def work_folder():
    """A folder with the shipped files and the default assignment saved as the user's."""
    folder = tempfile.mkdtemp(prefix="dialdeck-bench-")
    for name in ("Items.itm", "default.itm"):
        shutil.copy(os.path.join(DATA, name), folder)
    shutil.copy(os.path.join(DATA, "default.itm"), os.path.join(folder, "itemindex.itm"))
    return folder


def gui_env():
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


def start_up(binary, folder):
    """Milliseconds from exec to the first paint of the window, and peak memory in KiB."""
    env = gui_env()
    env["DIALDECK_EXIT_WHEN_SHOWN"] = "1"
    start = time.time_ns()
    process = subprocess.Popen([binary], cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    output = process.stdout.read().decode()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    shown = [line for line in output.splitlines() if line.startswith("shown ")]
    if process.returncode != 0 or not shown:
        raise RuntimeError(f"{binary} did not report its window: {output!r}")
    return (int(shown[0].split()[1]) - start) / 1e6, usage.ru_maxrss


def proc_figures(pid):
    """CPU seconds used so far, and the context switches of each live thread by its id."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime
    switches = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            for line in open(f"/proc/{pid}/task/{task}/status"):
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches[task] = switches.get(task, 0) + int(line.split()[1])
        except FileNotFoundError:
            pass
    return cpu, switches


def switches_between(before, after):
    """Switches from one sample to the next: a thread that ended meanwhile counts nothing (its
    last switches are lost), a thread that started counts whole."""
    return sum(count - before.get(task, 0) for task, count in after.items())


def focus_elsewhere(minimal_binary):
    """Starts the minimal window and gives it the keyboard focus; gives its process."""
    process = subprocess.Popen([minimal_binary], env=gui_env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    found = subprocess.run(["xdotool", "search", "--sync", "--name", "^Minimal$"],
                           capture_output=True, text=True, timeout=20)
    window = found.stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
    return process


def idle(binary, seconds, minimal_binary=None):
    """dialdeck-demo with its phone switched and opened, no input: CPU share and wake-ups.
    With minimal_binary, another window holds the keyboard focus while it idles."""
    folder = work_folder()
    log_path = os.path.join(folder, "demo.log")
    other = None
    with open(log_path, "w") as out:
        process = subprocess.Popen([binary], cwd=folder, env=gui_env(), stdout=out,
                                   stderr=subprocess.STDOUT)
    try:
        time.sleep(4)  # the phone arrives after 1 s as a modem, is switched and opened
        events = open(log_path).read()
        if "at AT+Mode=8" not in events or "mode p2k" not in events:
            raise RuntimeError(f"the demo's phone did not come up: {events!r}")
        if minimal_binary:
            other = focus_elsewhere(minimal_binary)
            time.sleep(1)
        cpu0, switches0 = proc_figures(process.pid)
        t0 = time.monotonic()
        time.sleep(seconds)
        cpu1, switches1 = proc_figures(process.pid)
        elapsed = time.monotonic() - t0
        if process.poll() is not None:
            raise RuntimeError("the demo ended")
    finally:
        for p in (process, other):
            if p is not None:
                p.terminate()
                p.wait()
        shutil.rmtree(folder, ignore_errors=True)
    return (100.0 * (cpu1 - cpu0) / elapsed, switches_between(switches0, switches1) / elapsed,
            elapsed)


def hot_plug(binary, cycles):
    output = subprocess.run([binary, str(cycles)], check=True, capture_output=True, text=True)
    return dict(line.split() for line in output.stdout.splitlines())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--startup-runs", type=int, default=9)
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    bench = os.path.join(os.path.abspath(args.build), "bench")
    app = os.path.join(os.path.abspath(args.build), "app")
    rows = []  # (figure, value, goal, verdict)

    def row(figure, value, goal="", ok=None):
        verdict = "" if ok is None else ("met" if ok else "NOT MET")
        rows.append((figure, value, goal, verdict))

    log("== key path")
    core = run_benchmark(os.path.join(bench, "bench_keypath"), repetitions=args.repetitions)
    steady = core["KeyPress/VirtualPhone/SteadyClock/min_time:2.000"]
    manual = core["KeyPress/VirtualPhone/ManualClock"]
    bare = core["KeyPress/BareDevice"]
    dispatch = core["Dispatch/UnassignedKey"]
    row("Key press, virtual phone, SteadyClock (real 1 ms pause): wall per press",
        f"{steady['real']:.1f} µs (CPU {steady['cpu']:.1f} µs)")
    row("Key press, virtual phone, ManualClock: Dialdeck + virtual phone per press",
        f"{manual['real']:.2f} µs (CPU {manual['cpu']:.2f} µs)", "< 20 µs", manual["real"] < 20)
    row("Key press, bare device (answers only): Dialdeck's own cost per press",
        f"{bare['real']:.2f} µs (CPU {bare['cpu']:.2f} µs)", "< 20 µs", bare["real"] < 20)
    row("Dispatch of an unassigned key (44 box reads)", f"{dispatch['real']:.2f} µs")

    typing = run_benchmark(os.path.join(bench, "bench_type"), repetitions=1)
    real = typing["Type/160/AdvanceRight/SteadyClock/iterations:10"]
    free = typing["Type/160/AdvanceRight/ManualClock"]
    row("dialdeckctl type, 160 characters, --advance right, virtual phone, SteadyClock: wall",
        f"{real['real'] / 1000:.0f} ms for {real['presses']:.0f} presses "
        f"({real['real'] / real['presses']:.0f} µs per press; the 1 ms pauses alone "
        f"{real['presses']:.0f} ms)")
    row("  the same on ManualClock: Dialdeck + virtual phone", f"{free['real']:.0f} µs")

    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    qt = run_benchmark(os.path.join(bench, "bench_keypath_qt"), env=env,
                       repetitions=args.repetitions)
    for key, label in (("Num5", "Num5 (the edit box also types it)"),
                       ("F5", "F5 (the edit box ignores it)")):
        r = qt[f"KeyPress/QtWindow/ManualClock/{key}"]
        row(f"Key press through the Qt window offscreen, {label}",
            f"{r['real']:.1f} µs (CPU {r['cpu']:.1f} µs)")

    linux_binary = os.path.join(bench, "bench_keypath_linux")
    if os.path.exists(linux_binary) and shutil.which("umockdev-wrapper"):
        linux = run_benchmark(linux_binary, wrapper=("umockdev-wrapper",), repetitions=1)
        r = linux["KeyPress/LinuxHost/umockdev/iterations:2000/real_time"]
        row("Key press through LinuxHost + libusb, umockdev phone: wall per press",
            f"{r['real']:.0f} µs ({r['requests']:.0f} transfers)")
        row("  of which host, libusb and mocked usbfs / 1 ms pause / Dialdeck core",
            f"{r['host_us']:.0f} / {r['pause_us']:.0f} / {r['core_us']:.2f} µs "
            f"(core {100 * r['core_us'] / r['real']:.2f} %)")
    else:
        row("Key press through LinuxHost (umockdev)", "skipped: no umockdev test helpers")

    log("== hot-plug")
    hp = hot_plug(os.path.join(bench, "bench_hotplug"), 1000)
    row("Hot-plug: 1000 cycles (P2K plug/pull + modem plug/switch/reopen/pull)",
        f"{float(hp['us_per_cycle']):.1f} µs per cycle")
    row("Hot-plug: RSS after 10 cycles / after 1000",
        f"{hp['rss_kb_after_10']} / {hp['rss_kb_end']} KiB")
    row("Hot-plug: heap growth 10 -> 1000 cycles (virtual bus's handle log / Dialdeck)",
        f"{int(hp['heap_growth_bytes'])} B ({int(float(hp['sim_handle_log_bytes']))} / "
        f"{int(float(hp['dialdeck_heap_growth_bytes']))} B)",
        "Dialdeck flat", abs(float(hp["dialdeck_heap_growth_bytes"])) < 8192)
    row("Hot-plug: open descriptors after 10 cycles / after 1000",
        f"{hp['fds_after_10']} / {hp['fds_end']}", "same", hp["fds_after_10"] == hp["fds_end"])
    row("Hot-plug: every device closed exactly once", hp["every_handle_closed_once"] == "1" and
        "yes" or "NO", "yes", hp["every_handle_closed_once"] == "1")

    if os.environ.get("DISPLAY"):
        log("== start-up")
        folder = work_folder()
        times = {"minimal": [], "dialdeck": []}
        peaks = {"minimal": [], "dialdeck": []}
        programs = {"minimal": os.path.join(bench, "minimal_window"),
                    "dialdeck": os.path.join(bench, "dialdeck_startup")}
        try:
            for run in range(args.startup_runs + 1):
                for name, binary in programs.items():
                    ms, peak = start_up(binary, folder)
                    if run > 0:  # the first round warms the file cache
                        times[name].append(ms)
                        peaks[name].append(peak)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        t_min, t_dd = statistics.median(times["minimal"]), statistics.median(times["dialdeck"])
        m_min, m_dd = statistics.median(peaks["minimal"]), statistics.median(peaks["dialdeck"])
        row(f"Start-up, exec to first paint (median of {args.startup_runs}): minimal / dialdeck",
            f"{t_min:.1f} / {t_dd:.1f} ms = {t_dd / t_min:.2f} x", "<= 1.3 x", t_dd / t_min <= 1.3)
        row("Start-up, peak memory VmHWM (median): minimal / dialdeck",
            f"{m_min / 1024:.1f} / {m_dd / 1024:.1f} MiB = {m_dd / m_min:.2f} x", "<= 1.2 x",
            m_dd / m_min <= 1.2)

        log(f"== idle ({args.idle_seconds:.0f} s, focused)")
        demo = os.path.join(app, "dialdeck-demo")
        cpu, wakeups, elapsed = idle(demo, args.idle_seconds)
        row(f"Idle dialdeck-demo, phone open, no input, {elapsed:.0f} s, window focused "
            "(edit box caret blinking): CPU", f"{cpu:.3f} % of one core", "< 0.1 %", cpu < 0.1)
        row("  wake-ups (context switches, all threads)", f"{wakeups:.1f} per second")
        if shutil.which("xdotool"):
            log(f"== idle ({args.idle_seconds:.0f} s, in the background)")
            cpu, wakeups, elapsed = idle(demo, args.idle_seconds, programs["minimal"])
            row(f"Idle dialdeck-demo, phone open, no input, {elapsed:.0f} s, another window "
                "focused: CPU", f"{cpu:.3f} % of one core", "< 0.1 %", cpu < 0.1)
            row("  wake-ups (context switches, all threads)", f"{wakeups:.1f} per second")
    else:
        row("Start-up and idle", "skipped: no DISPLAY")

    print("| Figure | Value | Goal | |")
    print("|---|---|---|---|")
    for figure, value, goal, verdict in rows:
        print(f"| {figure} | {value} | {goal} | {verdict} |")


if __name__ == "__main__":
    main()
