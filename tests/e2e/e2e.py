#!/usr/bin/env python3
"""Plays the real game under Xvfb as a person would: menus, keys and clicks in, screenshots and files out. Menus,
items and the dialogs' controls are found by their accessible role and name, never by where they lie, so the
suite runs in a D-Bus session with the accessibility bus (dbus-run-session)."""
import collections
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError):
    # Only the suites that read the accessibility bus need it; the package check starts the game without it.
    Atspi = None

BINARY = os.environ.get("ZERTANKI_BINARY", "")
SCREEN = (1024, 768)
BACKGROUND = (240, 240, 240)
MAIN_TITLE = 'Игра "ЗЕРТАНКИ"'
APP_TITLE = 'Игра "Зертанки"'
LAYOUT_TITLE = "Другая раскладка:"
VICTORY_TITLE = "П О Б Е Д А !!!"
CELL_COLOURS = [(200, 30, 30), (30, 200, 30), (30, 30, 200), (200, 200, 30), (200, 30, 200),
                (30, 200, 200), (120, 60, 0), (0, 60, 120), (90, 90, 90)]


def wait_for(what, probe, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = probe()
        if found is not None and found is not False:
            return found
        time.sleep(0.02)
    raise AssertionError(f"never saw {what}")


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application_of(pid):
    """The accessible application of a process, or None while it is not on the bus yet."""
    root = Atspi.get_desktop(0)
    for i in range(root.get_child_count()):
        app = root.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def write_bmp(path, width, height, pixel):
    """A 24-bit bitmap whose pixel (x, y) has the colour pixel(x, y)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - width * 3))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


class Desktop:
    """An Xvfb display of its own and the xdotool calls that drive it."""

    def __init__(self, accessible=True):
        """With accessible, the programs started on it talk to the accessibility bus."""
        for number in range(90, 120):
            if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
                break
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", LANG="C.UTF-8")
        if accessible:
            self.env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                      "-nolisten", "tcp", "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            if time.monotonic() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.02)

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True, timeout=30).stdout.strip()

    def windows(self, title, pid=None):
        """The visible windows with this title, of one process when pid is given."""
        owner = ["--pid", str(pid)] if pid else []
        return subprocess.run(["xdotool", "search", "--all", "--onlyvisible", *owner, "--name", f"^{title}$"],
                              env=self.env, capture_output=True, text=True).stdout.split()

    def find_window(self, title, timeout=20.0, pid=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows(title, pid)
            if found:
                return found[-1]
            time.sleep(0.01)
        raise AssertionError(f"no window titled {title!r}")

    def window_gone(self, title, timeout=10.0, pid=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.windows(title, pid):
                return
            time.sleep(0.01)
        raise AssertionError(f"window {title!r} stays open")

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=") for line in out.splitlines())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def keys(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def settled_screenshot(self, timeout=10.0):
        """A screenshot taken once two in a row agree: menus closed, repaints done."""
        deadline = time.monotonic() + timeout
        last = self.screenshot()
        while time.monotonic() < deadline:
            current = self.screenshot()
            if current.raw == last.raw:
                return current
            last = current
        raise AssertionError("the screen never settled")

    def screenshot(self, path=None):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env, check=True,
                             capture_output=True, timeout=30).stdout
        if path:
            subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30)
        return Screen(raw)


class Screen:
    def __init__(self, raw):
        self.raw = raw

    def pixel(self, x, y):
        i = (y * SCREEN[0] + x) * 3
        return tuple(self.raw[i:i + 3])


def close_to(a, b, tolerance=8):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def solve(board, cols, rows):
    """Breadth-first search for the shortest list of cells to press."""
    goal = tuple(list(range(1, cols * rows)) + [0])
    start = tuple(board)
    previous = {start: None}
    queue = collections.deque([start])
    while queue:
        state = queue.popleft()
        if state == goal:
            break
        e = state.index(0)
        for p in (e - cols, e + cols, e - 1, e + 1):
            if p < 0 or p >= cols * rows or (abs(p - e) == 1 and p // cols != e // cols):
                continue
            nxt = list(state)
            nxt[e], nxt[p] = nxt[p], 0
            nxt = tuple(nxt)
            if nxt not in previous:
                previous[nxt] = (state, p)
                queue.append(nxt)
    presses = []
    state = goal
    while previous[state] is not None:
        state, p = previous[state]
        presses.append(p)
    return list(reversed(presses))


def replayed(start, solution):
    """The board the moves in the players' notation lead to from a start, or None when a move has no tile."""
    rows = [list(map(int, row.split())) for row in start.split("/")]
    cols = len(rows[0])
    board = [tile for row in rows for tile in row]
    moves, i = [], 0
    while i < len(solution):
        letter, i = solution[i], i + 1
        digits = ""
        while i < len(solution) and solution[i].isdigit():
            digits, i = digits + solution[i], i + 1
        moves += [letter] * int(digits or 1)
    for letter in moves:
        empty = board.index(0)
        # The tile moves in the letter's direction, into the empty cell: it comes from the other side.
        cell = {"L": empty + 1, "R": empty - 1, "U": empty + cols, "D": empty - cols}[letter]
        if cell < 0 or cell >= len(board) or (letter in "LR" and cell // cols != empty // cols):
            return None
        board[empty], board[cell] = board[cell], 0
    return board


class Game:
    """The running program, seen from its window."""

    def __init__(self, desktop, workdir, folder=None):
        """Started in `folder` (by default the work folder), its log kept in the work folder."""
        self.desktop = desktop
        self.workdir = workdir
        started = time.monotonic()
        self.log = open(os.path.join(workdir, "zertanki.log"), "ab")
        self.process = subprocess.Popen([BINARY], cwd=folder or workdir, env=desktop.env,
                                        stdout=subprocess.DEVNULL, stderr=self.log)
        try:
            self.window = desktop.find_window(MAIN_TITLE, pid=self.process.pid)
        except AssertionError:
            with open(os.path.join(workdir, "zertanki.log"), "rb") as f:
                raise AssertionError(f"no main window; exit code {self.process.poll()}, log: {f.read()!r}")
        self.startup_seconds = time.monotonic() - started
        self.board_height = 576  # the 4x4 board on a 768-pixel screen; tests set it as they change the board
        self.app = wait_for("the game on the accessibility bus", lambda: application_of(self.process.pid))
        self.app.set_cache_mask(Atspi.Cache.NONE)

    def quit(self):
        self.menu("Файл", "Выход")
        return self.process.wait(timeout=10)

    def find(self, role, name=None, showing=False, prefix=False):
        """A widget of this copy of the game by its accessible role and name (or the start of its name)."""
        for node in descendants(self.app):
            named = node.get_name() or ""
            if node.get_role() == role and (name is None or named == name or (prefix and named.startswith(name))) \
                    and (not showing or node.get_state_set().contains(Atspi.StateType.SHOWING)):
                return node
        return None

    def click(self, node):
        """Clicks the middle of a widget where the accessibility bus says it lies."""
        box = node.get_extents(Atspi.CoordType.SCREEN)
        self.desktop.click(box.x + box.width // 2, box.y + box.height // 2)

    def control(self, role, name, prefix=False):
        return wait_for(f"{name!r}", lambda: self.find(role, name, showing=True, prefix=prefix))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()

    def menu(self, title, *items):
        """Opens a menu of the bar and picks an item, through submenus, each found by its name."""
        # Another copy of the game may hold the keyboard: give it to this one first.
        self.desktop.xdotool("windowfocus", "--sync", self.window)
        self.click(self.control(Atspi.Role.MENU_ITEM, title))
        for item in items:
            self.click(self.control(Atspi.Role.MENU_ITEM, item))

    def board_origin(self):
        """The board's top-left pixel, where the accessibility bus says the board lies."""
        box = self.control(Atspi.Role.TABLE, "Игровое поле", prefix=True).get_extents(Atspi.CoordType.SCREEN)
        return box.x, box.y

    def read_board(self, cols, rows, cell):
        """Reads the tiles from the screen: each tile's colour tells its home cell."""
        screen = self.desktop.settled_screenshot()
        bx, by = self.board_origin()
        board = []
        for i in range(cols * rows):
            colour = screen.pixel(bx + i % cols * cell + cell // 2, by + i // cols * cell + cell // 2)
            if close_to(colour, BACKGROUND):
                board.append(0)
                continue
            matches = [t for t, c in enumerate(CELL_COLOURS) if close_to(colour, c)]
            assert matches, f"cell {i} shows {colour}"
            board.append(matches[0] + 1)
        return board

    def press_cell(self, i, cols, cell):
        bx, by = self.board_origin()
        self.desktop.click(bx + i % cols * cell + cell // 2, by + i // cols * cell + cell // 2)


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        cls.shots = os.environ.get("ZERTANKI_SHOTS")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="zertanki-e2e-")
        self.games = []

    def tearDown(self):
        for game in self.games:
            game.kill()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def start(self):
        game = Game(self.desktop, self.workdir)
        self.games.append(game)
        return game

    def shot(self, name):
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            self.desktop.screenshot(os.path.join(self.shots, name))

    def picture(self, side=300):
        path = os.path.join(self.workdir, "cells.bmp")
        third = side // 3
        write_bmp(path, side, side, lambda x, y: CELL_COLOURS[min(y // third, 2) * 3 + min(x // third, 2)])
        return path

    def open_picture(self, game, path):
        game.menu("Файл", "Открыть файл")
        dialog = self.desktop.find_window("Open")
        self.desktop.xdotool("windowfocus", "--sync", dialog)
        self.desktop.type(path)
        self.desktop.keys("Return")
        self.desktop.window_gone("Open")

    def choose_layout(self, game, cols, rows):
        game.menu("Игра", "Раскладка", "Другая ...")
        self.desktop.find_window(LAYOUT_TITLE)
        self.shot("layout-dialog.png")
        for label, value in (("Количество ячеек по горизонтали:", cols),
                             ("Количество ячеек по вертикализонтали:", rows)):
            game.click(game.control(Atspi.Role.SPIN_BUTTON, label))
            self.desktop.keys("ctrl+a")
            self.desktop.type(str(value))
        game.click(game.control(Atspi.Role.PUSH_BUTTON, "ОК"))
        self.desktop.window_gone(LAYOUT_TITLE)

    def test_start_up_shows_the_4x4_board_fitted_to_the_screen(self):
        game = self.start()
        _, _, width, height = self.desktop.geometry(game.window)
        self.assertEqual(width, 576 + 2 + 1)
        screen = self.desktop.settled_screenshot()
        self.shot("start-up.png")
        # The bottom-right cell is empty, the top-left tile is white.
        x, y = self.desktop.geometry(game.window)[:2]
        bottom = y + height - 19 - 2
        self.assertTrue(close_to(screen.pixel(x + 1 + 576 - 72, bottom - 72), BACKGROUND))
        self.assertEqual(screen.pixel(x + 1 + 10, bottom - 576 + 10), (255, 255, 255))
        print(f"start-up to a visible window: {game.startup_seconds * 1000:.0f} ms", file=sys.stderr)
        self.assertEqual(game.quit(), 0)

    def test_a_picture_that_is_not_a_bitmap_is_reported(self):
        game = self.start()
        path = os.path.join(self.workdir, "notes.bmp")
        with open(path, "w") as f:
            f.write("This is a text file with a picture's name, long enough to have a header.")
        self.open_picture(game, path)
        self.desktop.find_window(APP_TITLE)
        self.shot("not-a-bitmap.png")
        self.desktop.keys("Return")
        self.desktop.window_gone(APP_TITLE)
        # No picture was ever loaded: number mode stays, and the tiles still show on white.
        bx, by = game.board_origin()
        self.assertEqual(self.desktop.settled_screenshot().pixel(bx + 20, by + 20), (255, 255, 255))
        self.assertEqual(game.quit(), 0)

    def new_game(self, game, solved_screen):
        """Starts a game and waits until the shuffled board is on the screen."""
        game.menu("Игра", "Новая")
        bx, by = game.board_origin()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            screen = self.desktop.settled_screenshot()
            side = game.board_height
            if any(screen.pixel(bx + x, by + y) != solved_screen.pixel(bx + x, by + y)
                   for x in range(2, side, 4) for y in range(2, side, 4)):
                return screen
        raise AssertionError("the board did not change after a new game")

    def reach_victory(self, game):
        """Picture mode, a 3x3 board, a new game solved by clicks, the message dismissed: the victory dialog's
        window and the number of presses."""
        self.open_picture(game, self.picture())
        game.board_height = 300
        self.choose_layout(game, 3, 3)
        self.new_game(game, self.desktop.settled_screenshot())
        board = game.read_board(3, 3, 100)
        self.shot("picture-mode.png")
        presses = solve(board, 3, 3)
        for p in presses:
            game.press_cell(p, 3, 100)
        self.desktop.find_window(APP_TITLE, pid=game.process.pid)
        self.desktop.keys("Return")
        return self.desktop.find_window(VICTORY_TITLE, pid=game.process.pid), len(presses)

    def add(self, game, name):
        """Types a name over whatever the victory dialog's field holds and presses "Добавить"."""
        game.click(game.control(Atspi.Role.TEXT, "Введите свое имя:"))
        self.desktop.keys("ctrl+a")
        self.desktop.type(name)
        self.shot("victory.png")
        game.click(game.control(Atspi.Role.PUSH_BUTTON, "Добавить"))

    def leave(self, game):
        """Presses the victory dialog's "Выход"."""
        game.click(game.control(Atspi.Role.PUSH_BUTTON, "Выход"))

    def play_to_victory(self, game, name):
        """A whole game won and its entry added and saved; returns the number of presses."""
        _, presses = self.reach_victory(game)
        self.add(game, name)
        self.leave(game)
        self.desktop.window_gone(VICTORY_TITLE, pid=game.process.pid)
        return presses

    def results(self):
        with open(os.path.join(self.workdir, "Txt.txt"), "rb") as f:
            return f.read()

    def test_a_victory_is_saved_and_loaded_at_the_next_run(self):
        game = self.start()
        moves = self.play_to_victory(game, "Tester")
        self.assertEqual(game.quit(), 0)
        with open(os.path.join(self.workdir, "Txt.txt"), "rb") as f:
            saved = f.read()
        self.assertTrue(saved.startswith(b"Tester\r\n8\r\n%d\r\n" % moves), saved)
        self.assertEqual(saved.count(b"\r\n"), 4)

        game = self.start()
        self.play_to_victory(game, "Second")
        self.assertEqual(game.quit(), 0)
        with open(os.path.join(self.workdir, "Txt.txt"), "rb") as f:
            both = f.read()
        self.assertEqual(both.count(b"\r\n"), 8, both)
        self.assertIn(b"Tester\r\n8\r\n", both)
        self.assertIn(b"Second\r\n8\r\n", both)

    def test_a_game_in_number_mode(self):
        game = self.start()
        self.choose_layout(game, 3, 3)
        _, _, width, height = self.desktop.geometry(game.window)
        cell = (width - 3) // 3
        game.board_height = cell * 3
        self.assertEqual(cell, 576 // 3)
        solved = self.desktop.settled_screenshot()
        bx, by = game.board_origin()

        def tile_image(screen, i):
            x0, y0 = bx + i % 3 * cell, by + i // 3 * cell
            return bytes(b for y in range(y0 + 1, y0 + cell - 1, 3) for x in range(x0 + 1, x0 + cell - 1, 3)
                         for b in screen.pixel(x, y))

        # Each tile looks the same wherever it lies: the solved board shows what each number looks like.
        looks = {tile_image(solved, i): i + 1 for i in range(8)}
        shuffled = self.new_game(game, solved)
        self.shot("number-mode.png")
        board = [looks.get(tile_image(shuffled, i), 0) for i in range(9)]
        self.assertEqual(sorted(board), list(range(9)), board)
        for p in solve(board, 3, 3):
            game.press_cell(p, 3, cell)
        self.desktop.find_window(APP_TITLE)
        self.desktop.keys("Return")
        self.desktop.find_window(VICTORY_TITLE)
        self.leave(game)  # without adding
        self.desktop.window_gone(VICTORY_TITLE)
        self.assertEqual(game.quit(), 0)
        with open(os.path.join(self.workdir, "Txt.txt"), "rb") as f:
            self.assertEqual(f.read(), b"", "a prepared row left empty is not written")

    def test_a_results_file_that_cannot_be_written_is_reported(self):
        os.mkdir(os.path.join(self.workdir, "Txt.txt"))
        game = self.start()
        self.reach_victory(game)
        self.add(game, "Nobody")
        self.leave(game)
        self.desktop.find_window(APP_TITLE)  # the error report
        self.shot("save-failed.png")
        self.desktop.keys("Return")
        self.desktop.find_window(VICTORY_TITLE)  # still open, the entry not lost
        os.rmdir(os.path.join(self.workdir, "Txt.txt"))
        self.desktop.keys("Escape")  # leaving after an addition saves it
        self.desktop.window_gone(VICTORY_TITLE)
        self.assertTrue(self.results().startswith(b"Nobody\r\n8\r\n"))
        self.assertEqual(game.quit(), 0)

    def test_the_finish_in_a_read_only_folder_runs_as_ever(self):
        """Neither the results nor the history can be written: the end box, the victory dialog and its "File
        access denied" come as they always did, and nothing else opens; the history's failure is a note."""
        folder = os.path.join(self.workdir, "read-only")
        os.mkdir(folder)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", folder],
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no read-only folder can be mounted here")
        try:
            game = Game(self.desktop, self.workdir, folder)
            self.games.append(game)
            self.reach_victory(game)
            self.add(game, "Nobody")
            self.leave(game)
            self.desktop.find_window(APP_TITLE, pid=game.process.pid)
            wait_for("the report", lambda: game.find(Atspi.Role.LABEL, "File access denied"))
            self.assertEqual(len(self.desktop.windows(APP_TITLE, game.process.pid)), 1, "one box, the report")
            self.desktop.keys("Return")
            self.desktop.window_gone(APP_TITLE, pid=game.process.pid)
            self.desktop.find_window(VICTORY_TITLE, pid=game.process.pid)
            # Escape saves first, fails the same way, then asks whether to leave without saving: "Да".
            self.desktop.keys("Escape")
            wait_for("the report again", lambda: game.find(Atspi.Role.LABEL, "File access denied"))
            self.desktop.keys("Return")
            wait_for("the question", lambda: game.find(Atspi.Role.LABEL,
                                                        "Результат не сохранён. Выйти без сохранения?"))
            game.click(game.control(Atspi.Role.PUSH_BUTTON, "Да"))
            self.desktop.window_gone(VICTORY_TITLE, pid=game.process.pid)
            time.sleep(1.5)
            self.assertEqual(self.desktop.windows(APP_TITLE, game.process.pid), [], "no box after the finish")
        finally:
            # The folder is the game's working folder: it goes first.
            for game in self.games:
                game.kill()
            subprocess.run(["umount", folder])

    def test_two_copies_of_the_game_keep_both_entries(self):
        first = self.start()
        self.reach_victory(first)
        self.add(first, "First")
        # The first copy holds its dialog open while a second copy in the same folder wins and saves.
        second = self.start()
        self.play_to_victory(second, "Second")
        self.assertEqual(second.quit(), 0)
        self.assertIn(b"Second\r\n8\r\n", self.results())
        self.leave(first)
        self.desktop.window_gone(VICTORY_TITLE, pid=first.process.pid)
        self.assertEqual(first.quit(), 0)
        saved = self.results()
        self.assertEqual(saved.count(b"\r\n"), 8, saved)
        self.assertIn(b"First\r\n8\r\n", saved)
        self.assertIn(b"Second\r\n8\r\n", saved)

    def test_a_position_copied_in_one_copy_is_pasted_as_the_same_game_in_another(self):
        def board(game):
            table = game.control(Atspi.Role.TABLE, "Игровое поле", prefix=True)
            return [table.get_child_at_index(i).get_name() for i in range(table.get_child_count())]

        first = self.start()
        first.menu("Игра", "Новая")
        shuffled = wait_for("a shuffled board", lambda: (lambda b: b if b[-1] != "пусто" or b[0] != "1" else None)(
            board(first)))
        first.menu("Игра", "Копировать позицию")
        second = self.start()
        second.menu("Игра", "Вставить позицию")
        wait_for("the same position in the second copy", lambda: board(second) == shuffled)
        bar = second.control(Atspi.Role.STATUS_BAR, None)
        self.assertEqual(bar.get_child_at_index(1).get_name(), "Количество ходов:0")
        clock = lambda: bar.get_child_at_index(0).get_name()
        shown = wait_for("the second copy's clock", lambda: clock() if clock() != "Время:" else None)
        wait_for("the clock running", lambda: clock() != shown)
        self.assertEqual(board(first), shuffled, "the first copy's game is its own")
        self.assertEqual(second.quit(), 0)
        self.assertEqual(first.quit(), 0)

    def test_a_second_add_renames_the_entry_and_loses_no_other(self):
        with open(os.path.join(self.workdir, "Txt.txt"), "wb") as f:
            f.write(b"".join(b"P%d\r\n8\r\n%d\r\n1:00:00\r\n" % (i, 1000 + i) for i in range(1, 11)))
        game = self.start()
        self.reach_victory(game)
        self.add(game, "Tseter")
        self.add(game, "Tester")
        self.leave(game)
        self.desktop.window_gone(VICTORY_TITLE)
        self.assertEqual(game.quit(), 0)
        names = self.results().split(b"\r\n")[0::4][:-1]
        self.assertEqual(names, [b"Tester"] + [b"P%d" % i for i in range(1, 10)])

    def test_escape_after_an_addition_saves_it(self):
        game = self.start()
        self.reach_victory(game)
        self.add(game, "Escaper")
        self.desktop.keys("Escape")
        self.desktop.window_gone(VICTORY_TITLE)
        self.assertTrue(self.results().startswith(b"Escaper\r\n8\r\n"))
        self.assertEqual(game.quit(), 0)

    def test_a_fifo_named_like_the_results_file_hangs_nothing(self):
        os.mkfifo(os.path.join(self.workdir, "Txt.txt"))
        game = self.start()
        self.desktop.xdotool("windowfocus", "--sync", game.window)  # the first activation reads the file
        self.desktop.find_window(APP_TITLE)  # the error report at the first activation
        self.shot("fifo.png")
        self.desktop.keys("Return")
        self.desktop.window_gone(APP_TITLE)
        self.reach_victory(game)
        self.desktop.keys("Escape")  # nothing was added: nothing to save
        self.desktop.window_gone(VICTORY_TITLE)
        self.assertEqual(game.quit(), 0)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
