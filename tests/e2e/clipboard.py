#!/usr/bin/env python3
"""Ctrl+V in the real window under Xvfb, with the clipboard owned by another program that hands over texts of
every size: a position, nothing, a text just under the bound in pieces, and texts far over it, which are refused
without the game taking them in. Run in a D-Bus session of its own (dbus-run-session), as e2e.py is."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from e2e import APP_TITLE, Atspi, Desktop, Game, wait_for  # noqa: E402

OWNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "clipboard_owner.py")
REFUSED = "Позиция не принята: "
# What a refusal may add to the game's memory at its peak: far below the 100 MB on the clipboard.
MOST_ADDED_KB = 64 * 1024


def peak_kb(pid):
    """The process's peak resident memory (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM")


class Owner:
    """A program holding the clipboard until it is ended."""

    def __init__(self, desktop, *args):
        self.process = subprocess.Popen([sys.executable, OWNER, *args], env=desktop.env, stdout=subprocess.PIPE,
                                        text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.close()
            raise AssertionError("the clipboard's owner did not start")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class Paste(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="zertanki-paste-")
        self.game = Game(self.desktop, self.workdir)
        self.owners = []

    def tearDown(self):
        for owner in self.owners:
            owner.close()
        self.game.kill()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def own(self, *args):
        for owner in self.owners:
            owner.close()
        self.owners = [Owner(self.desktop, *args)]

    def board(self):
        """The tiles' names cell by cell, or None while the table is being changed under the reading."""
        table = self.game.control(Atspi.Role.TABLE, "Игровое поле", prefix=True)
        cells = [table.get_child_at_index(i) for i in range(table.get_child_count())]
        if any(cell is None for cell in cells):
            return None
        return [cell.get_name() for cell in cells]

    def press_ctrl_v(self):
        self.desktop.xdotool("windowfocus", "--sync", self.game.window)
        self.desktop.keys("ctrl+v")

    def refusal(self):
        """The refusal box's text, once it shows; the box is closed with Return."""
        self.desktop.find_window(APP_TITLE, pid=self.game.process.pid)
        label = wait_for("the refusal", lambda: self.game.find(Atspi.Role.LABEL, REFUSED, showing=True, prefix=True))
        text = label.get_name()
        self.desktop.keys("Return")
        self.desktop.window_gone(APP_TITLE, pid=self.game.process.pid)
        return text

    def assert_arrows_move_tiles(self):
        before = wait_for("the board", self.board)
        for key in ("Left", "Right", "Up", "Down"):
            self.desktop.keys(key)
            try:
                wait_for("a tile moved", lambda: (lambda b: b is not None and b != before)(self.board()),
                         timeout=1.5)
                return
            except AssertionError:
                continue
        self.fail("no arrow moved a tile after the paste")

    def test_a_position_pasted_starts_a_game_and_the_arrows_play_it(self):
        # Two moves from the end: no single arrow finishes the game.
        self.own("--text", "1 2 3/4 5 6/0 7 8")
        self.press_ctrl_v()
        wait_for("the pasted position", lambda: self.board() == ["1", "2", "3", "4", "5", "6", "пусто", "7", "8"])
        self.assert_arrows_move_tiles()
        self.assertEqual(self.game.quit(), 0)

    def test_a_position_just_under_the_bound_in_pieces_starts_a_game(self):
        position = "1 2 3 4/5 6 7 8/9 10 11 12/0 13 14 15"
        text = position + " " * (63 * 1024 - len(position))
        self.own("--text", text, "--incremental")
        self.press_ctrl_v()
        wait_for("the pasted position", lambda: (self.board() or [])[-4:] == ["пусто", "13", "14", "15"])
        self.assert_arrows_move_tiles()
        self.assertEqual(self.game.quit(), 0)

    def test_texts_over_the_bound_are_refused_without_being_taken_in(self):
        cases = [
            ("100 MB in pieces", ["--size", str(100 * 1000 * 1000), "--incremental"]),
            ("a byte over the bound, whole", ["--size", str(64 * 1024 + 1)]),
            ("a byte over the bound, in pieces", ["--size", str(64 * 1024 + 1), "--incremental"]),
        ]
        board = wait_for("the board", self.board)
        for name, args in cases:
            with self.subTest(name):
                self.own(*args)
                before = peak_kb(self.game.process.pid)
                self.press_ctrl_v()
                self.assertEqual(self.refusal(), REFUSED + "текст в буфере обмена слишком длинный для позиции.")
                added = peak_kb(self.game.process.pid) - before
                print(f"{name}: peak memory +{added} KiB", file=sys.stderr)
                self.assertLess(added, MOST_ADDED_KB)
                self.assertEqual(self.board(), board, "the board stays as it was")
        # And the same path still takes a position afterwards.
        self.own("--text", "1 2 3/4 0 6/7 5 8")
        self.press_ctrl_v()
        wait_for("the pasted position", lambda: (self.board() or [])[3:6] == ["4", "пусто", "6"])
        self.assert_arrows_move_tiles()
        self.assertEqual(self.game.quit(), 0)

    def test_an_empty_or_silent_clipboard_is_refused_with_its_cause(self):
        cases = [
            ("no owner", None, "в буфере обмена нет текста."),
            ("an empty text", ["--text", ""], "в буфере обмена нет текста."),
            ("an owner that never answers", ["--text", "1 2 3/4 5 6/7 0 8", "--mute"],
             "программа, в которой скопирован текст, не отдала его."),
        ]
        for name, args, cause in cases:
            with self.subTest(name):
                if args:
                    self.own(*args)
                self.press_ctrl_v()
                self.assertEqual(self.refusal(), REFUSED + cause)
        self.assertEqual(self.game.quit(), 0)

    def test_a_paste_under_way_takes_no_second_ctrl_v_and_gives_way_to_a_new_game(self):
        self.own("--text", "1 2 3/4 5 6/7 0 8", "--mute")
        # Pressed twice while the owner keeps silent: one read, one refusal.
        self.press_ctrl_v()
        self.desktop.keys("ctrl+v")
        self.refusal()
        time.sleep(2.5)
        self.assertEqual(self.desktop.windows(APP_TITLE, self.game.process.pid), [], "a second box")
        # A new game started while the read is under way is not replaced by what the read brings.
        self.press_ctrl_v()
        self.desktop.keys("F2")
        started = wait_for("the new game", lambda: (lambda b: b if b and (b[-1] != "пусто" or b[0] != "1") else None)(
            self.board()))
        time.sleep(2.5)
        self.assertEqual(self.desktop.windows(APP_TITLE, self.game.process.pid), [], "a box over the new game")
        self.assertEqual(self.board(), started)
        # And the program ends while a read is under way.
        self.press_ctrl_v()
        asked = time.monotonic()
        self.assertEqual(self.game.quit(), 0)
        print(f"quit during a read: ended {(time.monotonic() - asked) * 1000:.0f} ms after Ctrl+V", file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        e2e.BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
