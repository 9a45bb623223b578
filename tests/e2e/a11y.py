#!/usr/bin/python3
"""Plays a 3x3 game as a blind player would: the board and the status texts are read over the accessibility
bus (AT-SPI) alone, and the game is played with the keyboard alone.

Runs inside its own D-Bus session: dbus-run-session -- /usr/bin/python3 a11y.py BINARY
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import Desktop, application_of, descendants, replayed, solve, wait_for  # noqa: E402

BINARY = ""
LAYOUT_TITLE = "Другая раскладка:"
MOVES = "Количество ходов:"
COUNT = "Ходов до решения: "
NEXT = "Следующий ход: "


def close_by_title_bar(display, window):
    """Asks a window to close as a window manager does for its title bar's button: WM_DELETE_WINDOW."""
    import ctypes

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(window)
    event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


class ScreenReaderGame(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        # The accessibility bus, as a desktop session starts it.
        cls.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        Atspi.init()

    @classmethod
    def tearDownClass(cls):
        cls.bus.terminate()
        cls.bus.wait()
        cls.desktop.close()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="zertanki-a11y-")
        self.env = dict(self.desktop.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                        XDG_CACHE_HOME=os.path.join(self.workdir, "cache"))
        self.game = subprocess.Popen([BINARY], cwd=self.workdir, env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.window = self.desktop.find_window('Игра "ЗЕРТАНКИ"', pid=self.game.pid)
        self.app = wait_for("the game on the accessibility bus", self.application)
        self.app.set_cache_mask(Atspi.Cache.NONE)

    def tearDown(self):
        if self.game.poll() is None:
            self.game.kill()
            self.game.wait()

    def application(self):
        return application_of(self.game.pid)

    def find(self, role, name=None, prefix=False):
        for node in descendants(self.app):
            named = node.get_name() or ""
            if node.get_role() == role and (name is None or named == name or (prefix and named.startswith(name))):
                return node
        return None

    def keys(self, window, *keys):
        self.desktop.xdotool("windowfocus", "--sync", window)
        self.desktop.keys(*keys)

    def board(self, table):
        """The tiles cell by cell, or None while the table is being changed under the reading."""
        cells = [table.get_child_at_index(i) for i in range(table.get_child_count())]
        if any(cell is None for cell in cells):
            return None
        names = [cell.get_name() for cell in cells]
        return [0 if name == "пусто" else int(name) for name in names]

    def moves(self, bar):
        text = bar.get_child_at_index(1).get_name()
        self.assertTrue(text.startswith(MOVES), text)
        return int(text[len(MOVES):] or -1)

    def new_3x3_game(self, table):
        """The layout dialog from its key, its fields found by their labels and set to 3, then a new game."""
        self.keys(self.window, "ctrl+l")
        dialog = self.desktop.find_window(LAYOUT_TITLE, pid=self.game.pid)
        for label in ("Количество ячеек по горизонтали:", "Количество ячеек по вертикализонтали:"):
            field = wait_for(label, lambda: self.find(Atspi.Role.SPIN_BUTTON, label))
            self.assertEqual((Atspi.Value.get_minimum_value(field), Atspi.Value.get_maximum_value(field)), (3, 10))
            Atspi.Value.set_current_value(field, 3)
        self.keys(dialog, "Return")
        self.desktop.window_gone(LAYOUT_TITLE, pid=self.game.pid)
        wait_for("a 3x3 board", lambda: Atspi.Table.get_n_rows(table) == 3 and table.get_child_count() == 9)
        self.keys(self.window, "F2")
        return wait_for("a shuffled board", lambda: (lambda b: b if b != list(range(1, 9)) + [0] else None)(
            self.board(table)))

    def label_starting(self, prefix):
        for node in descendants(self.app):
            if node.get_role() == Atspi.Role.LABEL and (node.get_name() or "").startswith(prefix):
                return node.get_name()
        return None

    def test_a_game_played_by_the_hint_window_alone_ends_in_the_count_first_shown(self):
        table = wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
        bar = wait_for("the status bar", lambda: self.find(Atspi.Role.STATUS_BAR))
        board = self.new_3x3_game(table)
        self.keys(self.window, "h")
        # The game may still rank: the first H asks, and Return answers "Да".
        question = self.desktop.find_window('Игра "Зертанки"', pid=self.game.pid)
        self.assertIsNotNone(self.find(Atspi.Role.LABEL,
                                       "Игра с подсказкой в таблицу результатов не попадает. Показать подсказку?"))
        self.keys(question, "Return")
        self.desktop.window_gone('Игра "Зертанки"', pid=self.game.pid)
        count = lambda: (lambda t: int(t.split()[-1]) if t and t.split()[-1].isdigit() else None)(
            self.label_starting(COUNT))
        first = wait_for("the hint's count", count, timeout=60)
        for made in range(1, first + 1):
            tile = int(wait_for("the next move", lambda: self.label_starting(NEXT))[len(NEXT):])
            board = self.board(table)
            cell, empty = board.index(tile), board.index(0)
            key = {empty + 1: "Left", empty - 1: "Right", empty + 3: "Up", empty - 3: "Down"}[cell]
            self.keys(self.window, key)
            wait_for(f"move {made}", lambda: self.moves(bar) == made)
            if made < first:
                wait_for(f"{first - made} moves left", lambda: count() == first - made)

        self.assertEqual(self.board(table), list(range(1, 9)) + [0])
        message = self.desktop.find_window('Игра "Зертанки"', pid=self.game.pid)  # "Игра ЗАКОНЧЕНА"
        self.keys(message, "Return")
        self.desktop.window_gone('Игра "Зертанки"', pid=self.game.pid)
        wait_for("the hint saying no game runs", lambda: self.find(Atspi.Role.LABEL, "Игра не идёт."))
        # A game played with the hint is not ranked: no victory dialog follows.
        time.sleep(1.5)
        self.assertEqual(self.desktop.windows("П О Б Е Д А !!!", pid=self.game.pid), [])
        self.keys(self.window, "ctrl+q")
        self.assertEqual(self.game.wait(timeout=10), 0)

    def test_help_opens_with_f1_and_closes_with_escape(self):
        wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
        self.keys(self.window, "F1")
        help_window = self.desktop.find_window("Как играть", pid=self.game.pid)
        text = wait_for("the help's text", lambda: next(
            (n for n in descendants(self.app) if n.get_name() == "Как играть" and "Text" in n.get_interfaces()
             and n.get_role() not in (Atspi.Role.FRAME, Atspi.Role.DIALOG)), None))
        content = Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text))
        self.assertIn("Ctrl+R", content)
        self.assertIn("Txt.txt", content)
        self.keys(help_window, "Escape")
        self.desktop.window_gone("Как играть", pid=self.game.pid)
        self.keys(self.window, "ctrl+q")
        self.assertEqual(self.game.wait(timeout=10), 0)

    def test_the_best_results_show_the_rows_of_the_file(self):
        with open(os.path.join(self.workdir, "Txt.txt"), "wb") as f:
            f.write("Аня\r\n15\r\n120\r\n0:02:30\r\nBob\r\n8\r\n40\r\n0:01:10\r\n".encode("cp1251"))
        wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
        self.keys(self.window, "ctrl+r")
        view = self.desktop.find_window("Лучшие результаты", pid=self.game.pid)
        grid = wait_for("the results grid", lambda: next(
            (n for n in descendants(self.app)
             if n.get_role() == Atspi.Role.TABLE and not n.get_name().startswith("Игровое поле")),
            None))
        rows = [[Atspi.Table.get_accessible_at(grid, r, c).get_name() for c in range(5)]
                for r in range(Atspi.Table.get_n_rows(grid))]
        self.assertEqual(rows, [["1", "Аня", "15", "120", "0:02:30"], ["2", "Bob", "8", "40", "0:01:10"]])
        self.keys(view, "Escape")
        self.desktop.window_gone("Лучшие результаты", pid=self.game.pid)
        self.keys(self.window, "ctrl+q")
        self.assertEqual(self.game.wait(timeout=10), 0)

    def test_a_game_solved_by_arrow_keys_from_what_the_accessibility_tree_tells(self):
        table = wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
        bar = wait_for("the status bar", lambda: self.find(Atspi.Role.STATUS_BAR))
        self.assertEqual(Atspi.Table.get_n_rows(table), 4)
        self.assertEqual(self.board(table), list(range(1, 16)) + [0])

        board = self.new_3x3_game(table)
        self.assertEqual(self.moves(bar), 0)
        for count, cell in enumerate(solve(board, 3, 3), start=1):
            empty = board.index(0)
            key = {empty + 1: "Left", empty - 1: "Right", empty + 3: "Up", empty - 3: "Down"}[cell]
            self.keys(self.window, key)
            wait_for(f"move {count}", lambda: self.moves(bar) == count)
            board[empty], board[cell] = board[cell], 0
            self.assertEqual(self.board(table), board)

        self.assertEqual(board, list(range(1, 9)) + [0])
        message = self.desktop.find_window('Игра "Зертанки"', pid=self.game.pid)  # "Игра ЗАКОНЧЕНА"
        self.assertIsNotNone(self.find(Atspi.Role.LABEL, "Игра ЗАКОНЧЕНА"))
        self.keys(message, "Return")
        victory = self.desktop.find_window("П О Б Е Д А !!!", pid=self.game.pid)
        self.keys(victory, "Escape")
        self.desktop.window_gone("П О Б Е Д А !!!", pid=self.game.pid)
        self.keys(self.window, "ctrl+q")
        self.assertEqual(self.game.wait(timeout=10), 0)

        # The game left one line in the history, whose moves lead from its start to the solved board.
        with open(os.path.join(self.workdir, "games.tsv"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution\ttimes")
        self.assertEqual(len(lines), 2)
        _, shape, tiles, time_ms, moves, ranked, _, start, solution, times = lines[1].split("\t")
        self.assertEqual((shape, tiles, ranked, int(moves)), ("3x3", "numbers", "yes", count))
        self.assertEqual(replayed(start, solution), list(range(1, 9)) + [0])
        # Each move's time since the start, the last the game's.
        times = [int(t) for t in times.split(" ")]
        self.assertEqual(len(times), count)
        self.assertEqual(times, sorted(times))
        self.assertEqual(times[-1], int(time_ms))

    def restart(self):
        self.game = subprocess.Popen([BINARY], cwd=self.workdir, env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.window = self.desktop.find_window('Игра "ЗЕРТАНКИ"', pid=self.game.pid)
        self.app = wait_for("the game on the accessibility bus", self.application)
        self.app.set_cache_mask(Atspi.Cache.NONE)

    def test_the_settings_dialog_read_and_changed_by_keyboard_alone(self):
        # A settings folder of the test's own: the game starts with every setting off.
        self.game.kill()
        self.game.wait()
        config = os.path.join(self.workdir, "config")
        self.env = dict(self.env, XDG_CONFIG_HOME=config)
        self.restart()
        table = wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
        bar = wait_for("the status bar", lambda: self.find(Atspi.Role.STATUS_BAR))

        def checked(box):
            return box.get_state_set().contains(Atspi.StateType.CHECKED)

        def focused(box):
            return box.get_state_set().contains(Atspi.StateType.FOCUSED)

        self.keys(self.window, "ctrl+comma")
        dialog = self.desktop.find_window("Настройки", pid=self.game.pid)
        names = ["Сдвигать ряд", "Новый рекорд", "Помнить раскладку", "Часы с сотыми", "Отсчёт с первого хода",
                 "Окно меняет размер"]
        boxes = wait_for("the settings' check boxes", lambda: (lambda found: found if len(found) == len(names)
                                                                else None)(
            [n for n in descendants(self.app) if n.get_role() == Atspi.Role.CHECK_BOX]))
        self.assertEqual([box.get_name() for box in boxes], names)
        self.assertEqual([checked(box) for box in boxes], [False] * len(names))
        for box in boxes:
            self.assertTrue(box.get_description(), box.get_name())

        # The first box has the keyboard; three Tabs reach the clock with hundredths, and Space checks it.
        wait_for("the first box focused", lambda: focused(boxes[0]))
        self.keys(dialog, "Tab", "Tab", "Tab")
        wait_for("the clock's box focused", lambda: focused(boxes[3]))
        self.keys(dialog, "space")
        wait_for("the clock's box checked", lambda: checked(boxes[3]))
        self.assertEqual([checked(box) for box in boxes], [False, False, False, True, False, False])
        self.keys(dialog, "Escape")
        self.desktop.window_gone("Настройки", pid=self.game.pid)

        # Kept at once, the other settings kept as they were.
        with open(os.path.join(config, "zertanki", "zertanki.conf"), encoding="utf-8") as f:
            kept = f.read()
        self.assertIn("hundredths=true", kept)
        for key in ("slide_line", "new_record", "remember_layout", "time_from_first_move", "resizable_window"):
            self.assertIn(f"{key}=false", kept)

        # The arrows still move tiles, and the clock runs in hundredths.
        self.keys(self.window, "F2")
        board = wait_for("a shuffled board", lambda: (lambda b: b if b and b != list(range(1, 16)) + [0] else None)(
            self.board(table)))
        empty = board.index(0)
        self.keys(self.window, "Left" if empty % 4 != 3 else "Right")
        wait_for("one move", lambda: self.moves(bar) == 1)
        wait_for("the clock in hundredths", lambda: re.fullmatch(
            r"Время:\d\d:\d\d:\d\d\.\d\d", bar.get_child_at_index(0).get_name() or ""))
        self.keys(self.window, "ctrl+q")
        self.assertEqual(self.game.wait(timeout=10), 0)

    def test_a_game_interrupted_comes_back_with_f3(self):
        for interrupt in ("the title bar", "SIGTERM"):
            with self.subTest(interrupt):
                table = wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
                bar = wait_for("the status bar", lambda: self.find(Atspi.Role.STATUS_BAR))
                board = self.new_3x3_game(table)
                cell = next(c for c in (board.index(0) + 1, board.index(0) - 1) if 0 <= c < 9
                            and c // 3 == board.index(0) // 3)
                self.keys(self.window, "Left" if cell == board.index(0) + 1 else "Right")
                wait_for("the move", lambda: self.moves(bar) == 1)
                time.sleep(1.2)
                board = self.board(table)
                clock = bar.get_child_at_index(0).get_name()
                if interrupt == "SIGTERM":
                    self.game.terminate()
                else:
                    close_by_title_bar(self.desktop.display, self.window)
                self.assertEqual(self.game.wait(timeout=10), 0)
                self.assertTrue(os.path.exists(os.path.join(self.workdir, "unfinished.tsv")))

                self.restart()
                table = wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
                bar = wait_for("the status bar", lambda: self.find(Atspi.Role.STATUS_BAR))
                self.assertEqual(self.board(table), list(range(1, 16)) + [0], "the start is solved and idle")
                self.keys(self.window, "F3")
                wait_for("the same position", lambda: self.board(table) == board)
                self.assertEqual(self.moves(bar), 1)
                seconds = lambda text: sum(int(p) * 60 ** i for i, p in enumerate(reversed(
                    text.split(":", 1)[1].split()[0].split(":"))))
                wait_for("the clock going on from where it stood",
                         lambda: seconds(bar.get_child_at_index(0).get_name()) > seconds(clock))
                self.assertFalse(os.path.exists(os.path.join(self.workdir, "unfinished.tsv")))
                self.keys(self.window, "ctrl+n")  # a new game: the next interruption keeps that one

        self.keys(self.window, "Escape")
        self.game.terminate()
        self.game.wait(timeout=10)

    def test_two_copies_ended_at_once_both_keep_their_games(self):
        """Two copies, each with a game running, sent SIGTERM together as a session's end does: both end, no box
        waiting, the file holds both games, and F3 brings back the one interrupted last, leaving the other."""
        copies = []
        for _ in range(2):
            if copies:
                self.restart()
            table = wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
            bar = wait_for("the status bar", lambda: self.find(Atspi.Role.STATUS_BAR))
            board = self.new_3x3_game(table)
            empty = board.index(0)
            self.keys(self.window, "Left" if empty % 3 < 2 else "Right")
            wait_for("the move", lambda: self.moves(bar) == 1)
            copies.append((self.game, self.board(table)))
        for game, _ in copies:
            game.send_signal(signal.SIGTERM)
        started = time.monotonic()
        for game, _ in copies:
            self.assertEqual(game.wait(timeout=5), 0)
        print("two copies ended in %.2f s" % (time.monotonic() - started), file=sys.stderr)
        with open(os.path.join(self.workdir, "unfinished.tsv"), encoding="utf-8") as kept:
            self.assertEqual(kept.read().count("version\t1\n"), 2, "both games are kept")

        self.restart()
        table = wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
        self.keys(self.window, "F3")
        boards = [board for _, board in copies]
        wait_for("one of the two games", lambda: self.board(table) in boards)
        with open(os.path.join(self.workdir, "unfinished.tsv"), encoding="utf-8") as kept:
            self.assertEqual(kept.read().count("version\t1\n"), 1, "the other stays for the next F3")
        self.game.kill()
        self.game.wait(timeout=10)

    def test_a_signal_ends_the_game_whether_or_not_its_game_can_be_kept(self):
        """SIGINT keeps the running game as SIGTERM does; where it cannot be kept (a folder of its name), a signal
        still ends the process, with the cause on standard error and status 1, never a box waiting."""
        for case, blocked, status in (("SIGINT", False, 0), ("SIGTERM where nothing can be kept", True, 1)):
            with self.subTest(case):
                if self.game.poll() is None:
                    self.game.kill()
                    self.game.wait()
                kept = os.path.join(self.workdir, "unfinished.tsv")
                if blocked:
                    os.mkdir(kept)
                self.game = subprocess.Popen([BINARY], cwd=self.workdir, env=self.env, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.PIPE)
                self.window = self.desktop.find_window('Игра "ЗЕРТАНКИ"', pid=self.game.pid)
                self.app = wait_for("the game on the accessibility bus", self.application)
                self.app.set_cache_mask(Atspi.Cache.NONE)
                table = wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
                bar = wait_for("the status bar", lambda: self.find(Atspi.Role.STATUS_BAR))
                board = self.new_3x3_game(table)
                self.keys(self.window, "Left" if board.index(0) % 3 < 2 else "Right")
                wait_for("the move", lambda: self.moves(bar) == 1)
                self.game.send_signal(signal.SIGTERM if blocked else signal.SIGINT)
                self.assertEqual(self.game.wait(timeout=5), status)
                error = self.game.stderr.read().decode()
                if blocked:
                    self.assertIn("Прерванная игра не сохранена (unfinished.tsv)", error)
                    os.rmdir(kept)
                else:
                    with open(kept, encoding="utf-8") as text:
                        self.assertIn("solution\t", text.read())
                    os.remove(kept)

    def test_the_statistics_show_a_prepared_history_and_replay_a_game(self):
        header = "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution\n"

        def played(moves):
            """A start one or two moves from solved, as the count's parity asks, and a solution of that many
            moves going back and forth on the way home."""
            if moves % 2:
                return "1 2 3 4/5 6 7 8/9 10 11 12/13 14 0 15", "LR" * ((moves - 1) // 2) + "L"
            return "1 2 3 4/5 6 7 8/9 10 11 12/13 0 14 15", "LR" * ((moves - 2) // 2) + "L2"

        games = [("4x4", 30000 + 1000 * i, 40 + i, "yes", *played(40 + i)) for i in range(6)]
        games.append(("4x4", 5000, 1, "hint", *played(1)))
        with open(os.path.join(self.workdir, "games.tsv"), "w", encoding="utf-8") as f:
            f.write(header)
            for shape, ms, moves, ranked, start, solution in games:
                f.write(f"2026-12-15T21:04:05+03:00\t{shape}\tnumbers\t{ms}\t{moves}\t{ranked}\t\t{start}\t{solution}\n")
        wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))
        self.keys(self.window, "ctrl+t")
        view = self.desktop.find_window("Статистика", pid=self.game.pid)
        figures = wait_for("the figures", lambda: self.find(Atspi.Role.TABLE, "Показатели"))
        # The history is read off the window's thread: the figures come once it is read.
        wait_for("the history read", lambda: Atspi.Table.get_accessible_at(figures, 0, 1).get_name() == "7")
        shown = {Atspi.Table.get_accessible_at(figures, r, 0).get_name():
                 Atspi.Table.get_accessible_at(figures, r, 1).get_name()
                 for r in range(Atspi.Table.get_n_rows(figures))}
        self.assertEqual(shown["Сыграно игр"], "7")
        self.assertEqual(shown["Лучшее время"], "0:30.00")
        self.assertEqual(shown["Среднее из 5"], "0:33.00")
        self.assertEqual(shown["Среднее из 12"], "нет данных")  # shown as "—"
        # The board's choice tells its value and is labelled by "Поле:".
        combo = self.find(Atspi.Role.COMBO_BOX, "4x4")
        self.assertIn((Atspi.RelationType.LABELLED_BY, "Поле:"),
                      [(r.get_relation_type(), r.get_target(0).get_name()) for r in combo.get_relation_set()])
        chart = self.find(Atspi.Role.UNKNOWN, "График времени", prefix=True) or next(
            n for n in descendants(self.app) if (n.get_name() or "").startswith("График времени"))
        self.assertIn("игр 6", chart.get_name())

        games_view = self.find(Atspi.Role.TABLE, "Игры")
        self.assertEqual(Atspi.Table.get_n_rows(games_view), 7)
        self.assertEqual(Atspi.Table.get_accessible_at(games_view, 0, 5).get_name(), "подсказка")
        button = self.find(Atspi.Role.PUSH_BUTTON, "Просмотреть")
        Atspi.Action.do_action(button, 0)
        # The newest game, named by its title and first line; a history of nine columns has no times to play at.
        about = "2026-12-15 21:04:05, поле 4 на 4, время 0:05.00, 1 ход"
        replay = self.desktop.find_window("Просмотр игры: " + about, pid=self.game.pid)
        self.assertTrue(wait_for("the first line", lambda: self.find(Atspi.Role.LABEL, "Игра " + about)))
        board = wait_for("the replay's board", lambda: self.find(Atspi.Role.TABLE, "Поле просмотра"))
        self.assertEqual(self.board(board), list(range(1, 15)) + [0, 15])
        # The speed's choice tells its value and is labelled by "Скорость:".
        speed = self.find(Atspi.Role.COMBO_BOX, "5 ходов в секунду")
        self.assertIn((Atspi.RelationType.LABELLED_BY, "Скорость:"),
                      [(r.get_relation_type(), r.get_target(0).get_name()) for r in speed.get_relation_set()])
        self.keys(replay, "End")
        wait_for("the solved board", lambda: self.board(board) == list(range(1, 16)) + [0])
        self.assertTrue(self.find(Atspi.Role.LABEL, "Ход 1 из 1"))
        wait_for("the step told", lambda: self.find(Atspi.Role.NOTIFICATION, "Ход 1 из 1"))
        self.keys(replay, "Home")
        wait_for("the start again", lambda: self.board(board) == list(range(1, 15)) + [0, 15])
        wait_for("the start told", lambda: self.find(Atspi.Role.NOTIFICATION, "Ход 0 из 1"))
        self.keys(replay, "plus")
        wait_for("the speed told", lambda: self.find(Atspi.Role.NOTIFICATION, "Скорость: 10 ходов в секунду"))
        self.keys(replay, "Escape")
        self.desktop.window_gone("Просмотр игры: " + about, pid=self.game.pid)
        self.keys(view, "Escape")
        self.desktop.window_gone("Статистика", pid=self.game.pid)
        self.keys(self.window, "ctrl+q")
        self.assertEqual(self.game.wait(timeout=10), 0)

    def test_the_statistics_say_the_board_once_and_read_from_the_first_figure(self):
        header = "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution\n"
        start, solution = "1 2 3 4/5 6 7 8/9 10 11 12/13 14 0 15", "L"
        small = "1 2 3/4 5 6/7 8 9/10 11 12/13 0 14", "L"
        with open(os.path.join(self.workdir, "games.tsv"), "w", encoding="utf-8") as f:
            f.write(header)
            for ms in (30000, 20000, 40000):
                f.write(f"2026-12-15T21:04:05+03:00\t4x4\tnumbers\t{ms}\t1\tyes\t\t{start}\t{solution}\n")
            f.write(f"2026-12-15T21:04:05+03:00\t3x5\tnumbers\t9000\t1\tyes\t\t{small[0]}\t{small[1]}\n")
        wait_for("the board", lambda: self.find(Atspi.Role.TABLE, "Игровое поле", prefix=True))

        heard = []

        def hear(event):
            source = event.source
            heard.append((event.type, source.get_role(), source.get_name() or "", event.detail1))

        listener = Atspi.EventListener.new(hear)
        for kind in ("object:state-changed:showing", "object:property-change:accessible-name",
                     "object:property-change:accessible-description"):
            listener.register(kind)

        def listen(seconds):
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                while GLib.MainContext.default().iteration(False):
                    pass
                time.sleep(0.02)

        def announced():
            return [name for kind, role, name, shown in heard
                    if kind == "object:state-changed:showing" and role == Atspi.Role.NOTIFICATION and shown]

        self.keys(self.window, "ctrl+t")
        view = self.desktop.find_window("Статистика", pid=self.game.pid)
        figures = wait_for("the figures", lambda: self.find(Atspi.Role.TABLE, "Показатели"))
        listen(1.0)
        self.assertEqual(announced(), ["Поле 4 на 4, сыграно игр: 3."])
        self.assertTrue(Atspi.Table.is_row_selected(figures, 0), "read from the first figure")
        chart = next(n for n in descendants(self.app) if (n.get_name() or "").startswith("График времени"))
        self.assertEqual(chart.get_name(), "График времени: игр 3")
        self.assertEqual(chart.get_description(), "Лучшее время 0:20.00, последнее время 0:40.00")

        # Through the window by Tab and back: the chart's summary is not said again by a change.
        heard.clear()
        for _ in range(6):
            self.keys(view, "Tab")
        listen(0.5)
        self.assertEqual([e for e in heard if e[0] != "object:state-changed:showing"], [])

        combo = self.find(Atspi.Role.COMBO_BOX, "4x4")
        for _ in range(10):
            if combo.get_state_set().contains(Atspi.StateType.FOCUSED):
                break
            self.keys(view, "Tab")
        heard.clear()
        self.keys(view, "Up")
        wait_for("the 3x5 board", lambda: self.find(Atspi.Role.COMBO_BOX, "3x5"))
        listen(0.5)
        self.assertEqual(announced(), ["Поле 3 на 5, сыграно игр: 1."])
        games_view = self.find(Atspi.Role.TABLE, "Игры")
        self.assertEqual([Atspi.Table.get_column_header(games_view, c).get_name() for c in range(6)],
                         ["Дата, по убыванию", "Время", "Ходов", "Ходов в секунду", "Кратчайшее решение",
                          "Не в таблице"])
        self.assertEqual(Atspi.Table.get_accessible_at(games_view, 0, 4).get_name(), "нет данных")
        listener.deregister("object:state-changed:showing")
        self.keys(view, "Escape")
        self.desktop.window_gone("Статистика", pid=self.game.pid)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
