#!/usr/bin/env python3
"""Start-up time to a visible window and peak memory of the game under Xvfb, over several runs."""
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


def main():
    e2e.BINARY = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    desktop = e2e.Desktop()
    workdir = tempfile.mkdtemp(prefix="zertanki-perf-")
    startups = []
    peaks = []
    try:
        for _ in range(runs):
            started = time.monotonic()
            process = subprocess.Popen([e2e.BINARY], cwd=workdir, env=desktop.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            game = e2e.Game.__new__(e2e.Game)
            game.desktop, game.process = desktop, process
            game.window = desktop.find_window(e2e.MAIN_TITLE)
            startups.append(time.monotonic() - started)
            game.menu("Игра", 1)  # a game under way before leaving
            time.sleep(0.2)
            game.menu("Файл", 3)
            _, _, usage = os.wait4(process.pid, 0)
            process.returncode = 0
            peaks.append(usage.ru_maxrss)
    finally:
        desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)
    peak_kib = max(peaks)
    print(json.dumps({"startup_ms_median": statistics.median(startups) * 1000,
                      "startup_ms_min": min(startups) * 1000,
                      "peak_rss_mib": peak_kib / 1024}))


if __name__ == "__main__":
    main()
