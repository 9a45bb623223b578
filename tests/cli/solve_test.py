#!/usr/bin/python3
"""zertanki --solve run as a player runs it: positions as arguments and on the standard input, bad lines in the
middle, the exit status, the answers replayed to the solved board, no display.

Usage: solve_test.py BINARY
"""
import collections
import os
import random
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e import replayed  # noqa: E402

BINARY = ""

# What a long answer says once a second on the standard error while it is being found.
PROGRESS = re.compile(r"zertanki: строка (\d+): (готовлю таблицы поиска: (\d+) %|ищу кратчайшее решение, "
                      r"ходов не меньше \d+|ищу решение), (\d+) с$")


def shortest_3x3(start):
    goal = tuple(range(1, 9)) + (0,)
    first = tuple(int(t) for t in start.replace("/", " ").split())
    seen, queue = {first: 0}, collections.deque([first])
    while queue:
        state = queue.popleft()
        if state == goal:
            return seen[state]
        e = state.index(0)
        for p in (e - 3, e + 3, e - 1 if e % 3 else -1, e + 1 if e % 3 < 2 else -1):
            if 0 <= p < 9:
                nxt = list(state)
                nxt[e], nxt[p] = nxt[p], 0
                nxt = tuple(nxt)
                if nxt not in seen:
                    seen[nxt] = seen[state] + 1
                    queue.append(nxt)
    return None


def shuffled(cols, rows, steps, seed):
    random.seed(seed)
    board = list(range(1, cols * rows)) + [0]
    for _ in range(steps):
        e = board.index(0)
        options = [p for p in (e - cols, e + cols, e - 1 if e % cols else -1, e + 1 if e % cols < cols - 1 else -1)
                   if 0 <= p < len(board)]
        p = random.choice(options)
        board[e], board[p] = board[p], 0
    return "/".join(" ".join(map(str, board[r * cols:(r + 1) * cols])) for r in range(rows))


class Solve(unittest.TestCase):
    def run_solve(self, *arguments, stdin=""):
        """The status, the output's lines and the error's lines but for the reports of progress, which a table
        build slowed by a busy machine may add."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        done = subprocess.run([BINARY, "--solve", *arguments], input=stdin.encode(), capture_output=True, env=env,
                              timeout=120)
        err = [line for line in done.stderr.decode().splitlines() if not PROGRESS.match(line)]
        return done.returncode, done.stdout.decode().splitlines(), err

    def assert_solves(self, start, line):
        count, _, moves = line.partition(" ")
        self.assertEqual(int(count), sum(int(n) if n else 1 for n in
                                         __import__("re").findall(r"[UDLR](\d*)", moves)))
        board = replayed(start, moves)
        self.assertEqual(board, sorted(board)[1:] + [0], f"{start} {line}")

    def test_arguments_are_answered_shortest_in_order_with_no_display(self):
        positions = ["8 2 0/4 6 1/3 7 5", "1 2 3/4 5 6/7 8 0", "1 2 3/4 5 6/0 7 8"]
        status, out, err = self.run_solve(*positions)
        self.assertEqual((status, err), (0, []))
        self.assertEqual(len(out), 3)
        self.assertEqual(out[1], "0")
        self.assertEqual(out[2], "2 L2")
        self.assertEqual(int(out[0].split()[0]), shortest_3x3(positions[0]))
        self.assert_solves(positions[0], out[0])

    def test_bad_lines_in_the_middle_keep_the_output_in_step_and_set_the_status(self):
        lines = ["1 2 3/4 5 6/7 0 8", "", "1 2 3/4 5 6/8 7 0", "1 2 3 4/5 6 7 8/9 10 11 12/13 14 0 15",
                 "hello", "x" * (1 << 20 | 5), "  8 2 0 / 4 6 1 / 3 7 5  "]
        status, out, err = self.run_solve(stdin="\n".join(lines) + "\n")
        self.assertEqual(status, 1)
        self.assertEqual(out[0], "1 L")
        self.assertEqual(out[1], "- эту позицию решить нельзя: она в одной перестановке двух плиток от решаемой")
        self.assertEqual(out[2], "1 L")
        self.assertEqual(out[3], "- знак «h» — не число и не разделитель")
        self.assertEqual(out[4], "- строка длиннее 1 МБ")
        self.assert_solves("8 2 0/4 6 1/3 7 5", out[5])
        self.assertEqual(len(out), 6, "the empty line is skipped")
        refusals = [line for line in err if ": строка " in line]
        self.assertEqual(refusals, [
            "zertanki: строка 3: эту позицию решить нельзя: она в одной перестановке двух плиток от решаемой",
            "zertanki: строка 5: знак «h» — не число и не разделитель",
            "zertanki: строка 6: строка длиннее 1 МБ"])

    def test_big_boards_get_a_real_solution(self):
        positions = [shuffled(10, 10, 3000, 1), shuffled(7, 4, 2000, 2), shuffled(5, 5, 2000, 3)]
        status, out, _ = self.run_solve(*positions)
        self.assertEqual(status, 0)
        for start, line in zip(positions, out):
            self.assert_solves(start, line)

    def test_seconds_bound_a_big_boards_search_and_more_of_them_never_answer_longer(self):
        start = shuffled(5, 5, 2000, 4)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        lengths = []
        for seconds in ("0.2", "--seconds=2"):
            arguments = ["--seconds", seconds] if not seconds.startswith("-") else [seconds]
            done = subprocess.run([BINARY, *arguments, "--solve", start], capture_output=True, env=env, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            line = done.stdout.decode().strip()
            self.assert_solves(start, line)
            lengths.append(int(line.split()[0]))
        self.assertLessEqual(lengths[1], lengths[0])
        for wrong in ("0", "-1", "soon", ""):
            done = subprocess.run([BINARY, f"--seconds={wrong}", "--solve", start], capture_output=True, env=env,
                                  timeout=120)
            self.assertNotEqual(done.returncode, 0, wrong)
            self.assertEqual(done.stdout, b"", wrong)

    def test_a_file_size_limit_costs_only_the_tables_on_disk(self):
        import resource
        import tempfile
        cache = tempfile.mkdtemp(prefix="zertanki-fsize-")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["XDG_CACHE_HOME"] = cache
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))
        done = subprocess.run([BINARY, "--solve", "1 2 3 4/5 6 7 8/9 10 0 11"], capture_output=True, env=env,
                              preexec_fn=limit, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertEqual(done.stdout.decode(), "1 L\n")

    def test_every_argument_after_solve_is_a_position(self):
        minus = "- знак «-» — не число и не разделитель"
        cases = [
            (["-1 2 3/4 5 6/7 0 8"], [minus]),
            (["--", "-1 2 3/4 5 6/7 0 8", "1 2 3/4 5 6/7 0 8"], [minus, "1 L"]),
            (["1 2 3/4 5 6/7 0 8", "--help", "--version"], ["1 L", minus, minus]),
            (["1 2 3/4 5 6/7 0 8", "--solv"], ["1 L", minus]),
            (["--", "--"], [minus]),
        ]
        for arguments, answers in cases:
            with self.subTest(arguments=arguments):
                status, out, err = self.run_solve(*arguments)
                self.assertEqual(status, 1)
                self.assertEqual(out, answers)
                self.assertEqual(err, [f"zertanki: строка {i + 1}: {answer[2:]}"
                                       for i, answer in enumerate(answers) if answer.startswith("- ")])

    def test_options_and_qt_options_before_solve_are_no_positions(self):
        cases = [["--desktop", "--solve"], ["-platform", "offscreen", "--solve"], ["--style=fusion", "--solve"],
                 ["-reverse", "--solve"], ["1 2 3/4 5 6/7 0 8", "--solve"]]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                done = subprocess.run([BINARY, *arguments, "1 2 3/4 5 6/7 0 8"], capture_output=True, timeout=120)
                self.assertEqual([line for line in done.stderr.decode().splitlines() if not PROGRESS.match(line)], [])
                expected = "1 L\n" * (2 if arguments[0].startswith("1") else 1)
                self.assertEqual((done.returncode, done.stdout.decode()), (0, expected))

    def test_a_long_answer_says_how_far_it_has_got_once_a_second(self):
        """The 4x4 tables built afresh take seconds; the answers around it take a few milliseconds and say
        nothing. Each report is bound to the run's length, never to a speed."""
        import tempfile
        import time
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        solved_10x10 = "/".join(" ".join(str(r * 10 + c + 1) for c in range(10)) for r in range(10))[:-3] + "0"
        positions = [solved_10x10, "1 2 3 4/5 6 7 8/9 10 11 12/13 14 0 15", "1 2 3 4/5 6 7 8/9 10 11 12/13 0 14 15",
                     "hello"]
        with tempfile.TemporaryDirectory(prefix="zertanki-progress-") as cache:
            env["XDG_CACHE_HOME"] = cache
            started = time.monotonic()
            done = subprocess.run([BINARY, "--solve", *positions], capture_output=True, env=env, timeout=240)
            took = time.monotonic() - started
        self.assertEqual(done.stdout.decode().splitlines(), ["0", "1 L", "2 L2", "- знак «h» — не число и не разделитель"])
        err = done.stderr.decode().splitlines()
        self.assertEqual(err[-1], "zertanki: строка 4: знак «h» — не число и не разделитель")
        reports = [PROGRESS.match(line) for line in err[:-1]]
        self.assertTrue(all(reports), err)
        self.assertEqual({report.group(1) for report in reports} - {"2"}, set(), "only the build is long")
        self.assertNotIn("ищу решение", [report.group(2) for report in reports], "the bound is known")
        seconds = [int(report.group(4)) for report in reports]
        self.assertEqual(seconds, sorted(set(seconds)), "one report a second")
        self.assertGreaterEqual(min(seconds, default=1), 1, "nothing within the first second")
        self.assertLessEqual(len(reports), took + 1)
        percents = [int(report.group(3)) for report in reports if report.group(3)]
        self.assertEqual(percents, sorted(percents))
        if took > 3:
            self.assertTrue(reports, "a build of over three seconds was never reported")


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
