#!/usr/bin/python3
"""Starts the game natively on Wayland, under a headless compositor of its own, and checks that its window is shown
by the compositor and that the game quits cleanly.

Runs inside its own D-Bus session: dbus-run-session -- /usr/bin/python3 wayland.py BINARY
Exits 77 (skipped) only when the compositor itself cannot start here.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BACKGROUND, MAIN_TITLE, application_of, close_to, descendants, wait_for  # noqa: E402

BINARY = ""
SKIPPED = 77
SCREEN = (1024, 768)
SOCKET = "zertanki-wayland-0"
# What Qt says when its Wayland plugin cannot do its work; none of it may reach the game's standard error.
PLATFORM_TROUBLE = ("qt.qpa", "wayland", "wl_", "xdg_", "could not", "failed", "error", "warning")


class CompositorMissing(Exception):
    pass


class Compositor:
    """A headless weston on a private runtime folder, drawing with the CPU renderer so that it can take screenshots."""

    def __init__(self):
        weston = shutil.which("weston")
        if weston is None:
            raise CompositorMissing("weston is not installed (apt-get install weston)")
        self.runtime = tempfile.mkdtemp(prefix="zertanki-wayland-")
        os.chmod(self.runtime, 0o700)  # libwayland refuses a runtime folder others can enter
        self.env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=SOCKET, LANG="C.UTF-8")
        self.log_path = os.path.join(self.runtime, "weston.log")
        self.output = open(os.path.join(self.runtime, "weston.out"), "wb")
        # --debug lets a client take screenshots, which the pixman renderer draws (headless draws nothing by
        # default). The desktop shell, not the kiosk one: the kiosk shell's headless output stays black.
        self.process = subprocess.Popen(
            [weston, "--backend=headless-backend.so", "--use-pixman", f"--width={SCREEN[0]}",
             f"--height={SCREEN[1]}", f"--socket={SOCKET}", "--shell=desktop-shell.so", "--idle-time=0",
             "--no-config", "--debug", f"--log={self.log_path}"],
            env=self.env, stdout=self.output, stderr=subprocess.STDOUT)
        try:
            wait_for("the compositor's socket", self.accepting, timeout=20)
        except AssertionError:
            said = self.log()
            self.close()
            raise CompositorMissing(f"weston did not start:\n{said}")

    def accepting(self):
        if self.process.poll() is not None:
            raise AssertionError("weston ended")
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            try:
                probe.connect(os.path.join(self.runtime, SOCKET))
                return True
            except OSError:
                return False

    def log(self):
        """What weston wrote: its log and, before the log opened, its standard error."""
        said = []
        for path in (os.path.join(self.runtime, "weston.out"), self.log_path):
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    said.append(f.read())
            except OSError:
                pass
        return "".join(said) or "(nothing)"

    def screenshot(self, folder):
        """The output's pixels, as rows of (r, g, b), taken by weston's own screenshot client."""
        for old in os.listdir(folder):
            if old.startswith("wayland-screenshot"):
                os.remove(os.path.join(folder, old))
        subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shots = [name for name in os.listdir(folder) if name.startswith("wayland-screenshot")]
        if len(shots) != 1:
            raise AssertionError(f"weston-screenshooter wrote {shots}")
        raw = subprocess.run(["convert", os.path.join(folder, shots[0]), "-depth", "8", "rgb:-"], check=True,
                             capture_output=True, timeout=30).stdout
        if len(raw) != SCREEN[0] * SCREEN[1] * 3:
            raise AssertionError(f"a screenshot of {len(raw)} bytes")
        return raw

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def share_of(raw, colour):
    """How much of a screenshot shows this colour."""
    pixels = len(raw) // 3
    # Every 7th pixel is enough to tell a window from an empty output.
    seen = sum(1 for i in range(0, pixels, 7) if close_to(tuple(raw[i * 3:i * 3 + 3]), colour, tolerance=2))
    return seen / len(range(0, pixels, 7))


class NativeWayland(unittest.TestCase):
    compositor = None

    @classmethod
    def setUpClass(cls):
        cls.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        Atspi.init()

    @classmethod
    def tearDownClass(cls):
        cls.bus.terminate()
        cls.bus.wait()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="zertanki-wayland-game-")
        self.game = None

    def tearDown(self):
        if self.game is not None and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def stderr(self):
        with open(os.path.join(self.workdir, "stderr.log"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def test_the_window_is_shown_by_a_wayland_compositor_and_the_game_quits_cleanly(self):
        empty = self.compositor.screenshot(self.workdir)
        self.assertLess(share_of(empty, BACKGROUND), 0.01, "the empty output already shows the game's colour")
        env = dict(self.compositor.env, QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", XDG_DATA_HOME=os.path.join(self.workdir, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.workdir, "config"),
                   XDG_CACHE_HOME=os.path.join(self.workdir, "cache"))
        with open(os.path.join(self.workdir, "stderr.log"), "wb") as log:
            self.game = subprocess.Popen([BINARY], cwd=self.workdir, env=env, stdout=subprocess.DEVNULL, stderr=log)

        def main_window():
            if self.game.poll() is not None:
                raise AssertionError(f"the game ended with {self.game.returncode}: {self.stderr()!r}")
            app = application_of(self.game.pid)
            if app is None:
                return None
            app.set_cache_mask(Atspi.Cache.NONE)
            for i in range(app.get_child_count()):
                frame = app.get_child_at_index(i)
                if frame is not None and frame.get_role() == Atspi.Role.FRAME and frame.get_name() == MAIN_TITLE:
                    return app, frame
            return None

        app, frame = wait_for("the main window on the accessibility bus", main_window, timeout=60)
        self.assertEqual(app.get_toolkit_name(), "Qt")
        self.assertTrue(frame.get_state_set().contains(Atspi.StateType.SHOWING))
        # The headless compositor has no seat, so no window of it is ever active; what it composites is what it
        # has mapped: the window's background now covers much of an output that had none of it.
        shown = wait_for("the window on the compositor's output", lambda: (lambda raw: raw if share_of(
            raw, BACKGROUND) > 0.05 else None)(self.compositor.screenshot(self.workdir)), timeout=30)
        self.assertNotEqual(shown, empty)

        # Файл → Выход, the command Ctrl+Q runs, pressed through the item's accessible action.
        leave = wait_for("Файл → Выход", lambda: next(
            (node for node in descendants(app)
             if node.get_role() == Atspi.Role.MENU_ITEM and node.get_name() == "Выход"), None))
        with warnings.catch_warnings():
            # Its replacement, atspi_action_get_name, is hidden from Python behind the accessible's own get_name.
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [Atspi.Action.get_action_name(leave, i) for i in range(leave.get_n_actions())]
        self.assertIn("Press", names)
        asked = time.monotonic()
        try:
            Atspi.Action.do_action(leave, names.index("Press"))
        except GLib.Error:
            # A game that ends before its reply is on the bus has done what was asked; one still running has not.
            if self.game.poll() is None:
                raise
        status = self.game.wait(timeout=10)
        took = time.monotonic() - asked
        print(f"\nthe game ended {took:.3f} s after Выход", file=sys.stderr)
        self.assertEqual(status, 0, self.stderr())
        # A game held up at its end by a thread it failed to stop lingers for that thread's whole work, seconds; a
        # clean end has taken up to 1.2 s under the sanitizers on a busy machine.
        self.assertLess(took, 3.0, "the game lingered after Выход")
        # The platform said nothing: no plugin warnings, no protocol errors, no fallback.
        said = self.stderr()
        troubles = [line for line in said.splitlines() if any(word in line.lower() for word in PLATFORM_TROUBLE)]
        self.assertEqual(troubles, [], said)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BINARY = os.path.abspath(sys.argv.pop(1))
    try:
        NativeWayland.compositor = Compositor()
    except CompositorMissing as reason:
        print(f"SKIPPED: no headless Wayland compositor can start here: {reason}", file=sys.stderr)
        sys.exit(SKIPPED)
    try:
        result = unittest.main(verbosity=2, exit=False).result
    finally:
        NativeWayland.compositor.close()
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
