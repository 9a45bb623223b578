#!/usr/bin/env python3
"""The game as a player meets it, under Xvfb: start-up to a usable window (shown, activated with a 10-entry
results file to load, and answering its menu), peak memory, and the CPU a running clock costs the game and the
X server."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import e2e  # noqa: E402
import xprobe  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def ten_entries(path):
    with open(path, "wb") as f:
        f.write(b"".join(b"P%d\r\n15\r\n%d\r\n0:01:00\r\n" % (i, 100 + i) for i in range(10)))


def start_until_usable(display, desktop, workdir):
    """Starts the game; returns it with the seconds to its window on the screen and to a usable window: activated
    (which loads the results file) and answering F10 with its menu."""
    started = time.monotonic()
    process = subprocess.Popen([e2e.BINARY], cwd=workdir, env=desktop.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not (windows := display.viewable_windows(process.pid)):
        time.sleep(0.0005)
    visible = time.monotonic() - started
    display.focus_and_press_f10(windows[0])
    while len(display.viewable_windows(process.pid)) < 2:
        time.sleep(0.0005)
    return process, visible, time.monotonic() - started


def clock_cpu(display, desktop, workdir, seconds, hundredths):
    """The CPU a running game's clock costs the game and the X server, in ms a second, with the status bar's clock
    in seconds or, chosen in the settings file, in hundredths."""
    config = os.path.join(workdir, "config")
    os.makedirs(os.path.join(config, "zertanki"), exist_ok=True)
    with open(os.path.join(config, "zertanki", "zertanki.conf"), "w") as f:
        f.write("[settings]\nhundredths=%s\n" % ("true" if hundredths else "false"))
    def start(process):
        window = desktop.find_window(e2e.MAIN_TITLE, pid=process.pid)
        desktop.xdotool("windowfocus", "--sync", window)
        desktop.keys("F2")  # "Новая": the clock runs
    return running_cpu(desktop, workdir, [e2e.BINARY], dict(desktop.env, XDG_CONFIG_HOME=config), start, seconds)


def bare_clock_cpu(desktop, workdir, binary, seconds):
    """The CPU a bare Qt window costs itself and the X server redrawing a clock's hundredths once a frame."""
    return running_cpu(desktop, workdir, [binary], desktop.env,
                       lambda process: desktop.find_window("Qt", pid=process.pid), seconds)


def running_cpu(desktop, workdir, command, env, start, seconds):
    """The CPU a program costs itself and the X server, in ms a second, sampled a second after start(process)."""
    process = subprocess.Popen(command, cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        start(process)
        time.sleep(1)
        game_before, server_before = cpu_seconds(process.pid), cpu_seconds(desktop.xvfb.pid)
        time.sleep(seconds)
        return ((cpu_seconds(process.pid) - game_before) / seconds * 1000,
                (cpu_seconds(desktop.xvfb.pid) - server_before) / seconds * 1000)
    finally:
        process.kill()
        process.wait()


def visible_only(display, desktop, workdir, binary):
    """Seconds from start to a window on the screen, for a program that is only a window."""
    started = time.monotonic()
    process = subprocess.Popen([binary], cwd=workdir, env=desktop.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not display.viewable_windows(process.pid):
        time.sleep(0.0005)
    visible = time.monotonic() - started
    process.kill()
    process.wait()
    return visible


def main():
    e2e.BINARY = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    clock_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    bare = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    bare_clock = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None
    # Start-up is measured as a player without a screen reader meets it.
    desktop = e2e.Desktop(accessible=False)
    workdir = tempfile.mkdtemp(prefix="zertanki-perf-")
    display = xprobe.Display(desktop.display)
    visibles, startups, peaks, game_cpu, server_cpu, bares = [], [], [], [], [], []
    try:
        for run in range(runs):
            # The game and the bare window alternate, so that both meet the machine in the same state.
            if bare:
                bares.append(visible_only(display, desktop, workdir, bare))
            ten_entries(os.path.join(workdir, "Txt.txt"))
            process, visible, usable = start_until_usable(display, desktop, workdir)
            visibles.append(visible)
            startups.append(usable)
            window = desktop.find_window(e2e.MAIN_TITLE, pid=process.pid)
            desktop.keys("Escape", "Escape", "F2")  # the menu closed, then "Новая": the clock runs
            if run == 0:
                time.sleep(1)
                game_before, server_before = cpu_seconds(process.pid), cpu_seconds(desktop.xvfb.pid)
                time.sleep(clock_seconds)
                game_cpu.append((cpu_seconds(process.pid) - game_before) / clock_seconds * 1000)
                server_cpu.append((cpu_seconds(desktop.xvfb.pid) - server_before) / clock_seconds * 1000)
            desktop.xdotool("windowfocus", "--sync", window)
            desktop.keys("ctrl+q")  # "Выход"
            _, _, usage = os.wait4(process.pid, 0)
            process.returncode = 0
            peaks.append(usage.ru_maxrss)
        # The same clock measured twice more, side by side: seconds only, then hundredths at the screen's rate.
        seconds_clock = clock_cpu(display, desktop, workdir, clock_seconds, hundredths=False)
        hundredths_clock = clock_cpu(display, desktop, workdir, clock_seconds, hundredths=True)
        # The hundredths against the least any Qt window pays to redraw a clock once a frame: alternated three
        # times, as a running clock's CPU varies by a third from one run to the next on a busy machine.
        game_frames, bare_frames = [], []
        for _ in range(3 if bare_clock else 0):
            game_frames.append(clock_cpu(display, desktop, workdir, clock_seconds, hundredths=True)[0])
            bare_frames.append(bare_clock_cpu(desktop, workdir, bare_clock, clock_seconds)[0])
    finally:
        display.close()
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print(json.dumps({"visible_ms_median": statistics.median(visibles) * 1000,
                      "startup_ms_median": statistics.median(startups) * 1000,
                      "startup_ms_min": min(startups) * 1000,
                      "bare_visible_ms_median": statistics.median(bares) * 1000 if bares else None,
                      "peak_rss_mib": max(peaks) / 1024,
                      "clock_cpu_ms_per_s": game_cpu[0],
                      "xvfb_cpu_ms_per_s": server_cpu[0],
                      "seconds_clock_cpu_ms_per_s": seconds_clock[0],
                      "seconds_clock_xvfb_cpu_ms_per_s": seconds_clock[1],
                      "hundredths_clock_cpu_ms_per_s": hundredths_clock[0],
                      "hundredths_clock_xvfb_cpu_ms_per_s": hundredths_clock[1],
                      "hundredths_clock_cpu_ms_per_s_median": statistics.median(game_frames) if game_frames else None,
                      "bare_clock_cpu_ms_per_s_median": statistics.median(bare_frames) if bare_frames else None}))


if __name__ == "__main__":
    main()
