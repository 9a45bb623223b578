#!/usr/bin/env bash
# Builds in Release and prints every measured figure beside its target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

bench=$(mktemp)
build-release/bench/zertanki_bench --benchmark_format=json --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true >"$bench" 2>/dev/null
window=$(/usr/bin/python3 scripts/perf_startup.py build-release/app/zertanki 10 10 \
  build-release/bench/zertanki_bare_window build-release/bench/zertanki_bare_clock 2>/dev/null)
peak() {
  python3 -c '
import os, subprocess, sys
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(os.wait4(p.pid, 0)[2].ru_maxrss / 1024)' build-release/bench/zertanki_bench "--benchmark_filter=$1"
}
load_peak=$(peak 'BM_LoadResults$')
bound_peak=$(peak 'BM_LoadResultsAtTheBound')
empty_peak=$(peak 'BM_LoadAndSaveEmptyLines')

status=0
python3 - "$bench" "$window" "$load_peak" "$bound_peak" "$empty_peak" <<'PY' || status=$?
import json, sys
bench = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
window = json.loads(sys.argv[2])
unit = {"ns": 1e-3, "us": 1, "ms": 1e3}
def us(name):
    b = bench[name]
    return b["real_time"] * unit[b["time_unit"]]
rows = [
    ("Shuffle 4x4", us("BM_Shuffle/4"), "µs", None),
    ("Shuffle 10x10", us("BM_Shuffle/10"), "µs", 100),
    ("Move (TryMove)", us("BM_TryMove") * 1000 / 2, "ns", None),
    ("Whole repaint 10x10 numbers", us("BM_VidOnScreen/picture:0"), "µs", 1000),
    ("Whole repaint 10x10 picture", us("BM_VidOnScreen/picture:1"), "µs", 1000),
    ("Move repaint (NewVid)", us("BM_NewVidOnScreen"), "µs", 100),
    ("  drawing alone, numbers", us("BM_VidIntoImage/picture:0"), "µs", None),
    ("  drawing alone, picture", us("BM_VidIntoImage/picture:1"), "µs", None),
    ("  drawing alone, a move", us("BM_NewVidIntoImage"), "µs", None),
    ("Load 100,000 results", us("BM_LoadResults") / 1000, "ms", 60),
    ("Memory the table keeps of them", bench["BM_LoadResults"]["kept_MiB"], "MiB", 40),
    ("Peak memory loading them", float(sys.argv[3]), "MiB", 100),
    ("Load a 16 MiB results file", us("BM_LoadResultsAtTheBound") / 1000, "ms", 1000),
    ("Peak memory loading it", float(sys.argv[4]), "MiB", 256),
    ("Reiting on 100,000 rows", us("BM_Reiting") / 1000, "ms", None),
    ("Save merging a file at the bound", us("BM_SaveMergingAFileAtTheBound/iterations:3") / 1000, "ms", 1000),
    ("\"Добавить\" on a table at the bound", us("BM_AddToATableAtTheBound/iterations:3") / 1000, "ms", 300),
    ("\"Выход\" on a table at the bound", us("BM_SaveATableAtTheBound/iterations:3") / 1000, "ms", 300),
    ("Peak memory, 16 MiB of empty lines", float(sys.argv[5]), "MiB", 256),
    ("Start-up to a visible window", window["visible_ms_median"], "ms", None),
    ("  a bare window (menu, text)", window["bare_visible_ms_median"], "ms", None),
    ("  the game over the bare window", window["visible_ms_median"] / window["bare_visible_ms_median"], "×", 1.15),
    ("Start-up to a usable window", window["startup_ms_median"], "ms", 200),
    ("Peak memory of zertanki", window["peak_rss_mib"], "MiB", 60),
    ("CPU of the game, clock running", window["clock_cpu_ms_per_s"], "ms/s", None),
    ("CPU of the X server, clock running", window["xvfb_cpu_ms_per_s"], "ms/s", None),
    ("CPU of the game, seconds clock", window["seconds_clock_cpu_ms_per_s"], "ms/s", None),
    ("CPU of the game, hundredths clock", window["hundredths_clock_cpu_ms_per_s"], "ms/s", None),
    ("  over the seconds clock", window["hundredths_clock_cpu_ms_per_s"] - window["seconds_clock_cpu_ms_per_s"], "ms/s",
     None),
    ("CPU of the X server, hundredths", window["hundredths_clock_xvfb_cpu_ms_per_s"], "ms/s", None),
    ("  hundredths, median of three", window["hundredths_clock_cpu_ms_per_s_median"], "ms/s", None),
    ("  a bare Qt clock, median of three", window["bare_clock_cpu_ms_per_s_median"], "ms/s", None),
    ("  the hundredths over the bare clock",
     window["hundredths_clock_cpu_ms_per_s_median"] / window["bare_clock_cpu_ms_per_s_median"], "×", 1.2),
]
missed = False
print(f"| {'measure':34} | {'median':>11} | {'target':>11} | ok |")
print(f"|{'-' * 36}|{'-' * 13}|{'-' * 13}|----|")
for name, value, u, target in rows:
    t = f"< {target} {u}" if target else "—"
    ok = "" if target is None else ("yes" if value < target else "NO")
    missed = missed or ok == "NO"
    print(f"| {name:34} | {value:7.1f} {u:>4}| {t:>11} | {ok:3}|")
sys.exit(1 if missed else 0)
PY
rm -f "$bench"
exit $status
