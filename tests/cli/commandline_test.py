#!/usr/bin/python3
"""The program's command line as a player types it: wrong options refused with the usage before any window,
the Russian help naming only options that work, and answers that cannot be written failing.

Usage: commandline_test.py BINARY
"""
import os
import re
import subprocess
import sys
import unittest

BINARY = ""


def run(*arguments, stdin="", redirect=""):
    """Runs the binary with no display (a window it tried to open would fail it with status 1), its standard
    output through a shell redirection when one is given. Returns the status, the output and the error lines."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    command = [BINARY, *arguments]
    if redirect:
        command = ["sh", "-c", 'exec "$0" "$@" ' + redirect, BINARY, *arguments]
    done = subprocess.run(command, input=stdin.encode(), capture_output=True, env=env, timeout=120)
    return done.returncode, done.stdout.decode(), done.stderr.decode().splitlines()


class WrongCommandLine(unittest.TestCase):
    CASES = [
        (["--solv"], "неизвестный параметр «--solv»"),
        (["-x"], "неизвестный параметр «-x»"),
        (["--desktop", "--Solve"], "неизвестный параметр «--Solve»"),
        (["--solv", "--solve", "1 2 3/4 5 6/7 0 8"], "неизвестный параметр «--solv»"),
        (["-1 2 3/4 5 6/7 0 8", "--solve"], "неизвестный параметр «-1 2 3/4 5 6/7 0 8»"),
        (["--help", "--solv"], "неизвестный параметр «--solv»"),
        (["--desktop=yes"], "у параметра «--desktop» не бывает значения"),
    ]

    def test_is_refused_with_the_usage_and_status_2_before_any_window(self):
        for arguments, cause in self.CASES:
            with self.subTest(arguments=arguments):
                status, out, err = run(*arguments)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
                self.assertEqual(err[0], "zertanki: " + cause)
                self.assertIn("Использование: zertanki [--desktop]", err)
                self.assertFalse([line for line in err if "cannot start" in line])


class Help(unittest.TestCase):
    def test_is_russian_and_names_every_option(self):
        status, out, err = run("--help")
        self.assertEqual((status, err), (0, []))
        self.assertIn("Использование: zertanki [--desktop]", out)
        for english in ("Usage", "Options", "Arguments", "Show", "Print"):
            self.assertNotIn(english, out)
        self.assertEqual(run("-h")[1], out)
        named = set(re.findall(r"^ +(-h, )?(--[a-z]+)", out, re.M))
        self.assertEqual({name for _, name in named}, {"--desktop", "--seconds", "--solve", "--help", "--version"})

    def test_every_option_it_names_is_taken(self):
        status, out, _ = run("--help")
        for option in sorted(set(re.findall(r"(?<![\w-])--?[a-z]+", out))):
            with self.subTest(option=option):
                # --desktop starts the game, which needs a display here; it must not be refused as an option.
                # --seconds takes its value, and says nothing without --solve.
                status, _, err = run(*((option, "2") if option == "--seconds" else (option,)))
                self.assertNotEqual(status, 2, err)
                self.assertFalse([line for line in err if "параметр" in line], err)


class UnwritableOutput(unittest.TestCase):
    CASES = [
        (["--solve", "1 2 3/4 5 6/7 0 8"], "", "> /dev/full",
         "zertanki: ответ не записан на стандартный вывод (flush): Disk full"),
        (["--solve"], "1 2 3/4 5 6/7 0 8\n1 2 3/4 5 6/7 8 0\n", "> /dev/full",
         "zertanki: ответ не записан на стандартный вывод (flush): Disk full"),
        (["--solve", "1 2 3/4 5 6/7 0 8"], "", ">&-",
         "zertanki: ответ не записан на стандартный вывод (flush): I/O error 9"),
        (["--solve", "hello"], "", ">&-",
         "zertanki: ответ не записан на стандартный вывод (flush): I/O error 9"),
        (["--help"], "", "> /dev/full", "zertanki: стандартный вывод не записан (fflush): Disk full"),
        (["--version"], "", ">&-", "zertanki: стандартный вывод не записан (fflush): I/O error 9"),
    ]

    def test_fails_with_the_failing_call_and_status_1(self):
        for arguments, stdin, redirect, report in self.CASES:
            with self.subTest(arguments=arguments, redirect=redirect):
                status, _, err = run(*arguments, stdin=stdin, redirect=redirect)
                self.assertEqual(status, 1, err)
                self.assertEqual(err, [report], "reported once, and nothing solved after it")


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
