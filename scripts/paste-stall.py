#!/usr/bin/python3
"""Measures what Ctrl+V costs the game's window with a big text on the X clipboard: the longest the window leaves
an X ping (_NET_WM_PING, answered on its UI thread) unanswered from the key until the refusal shows, and the peak
memory (VmHWM) it adds. Runs its own Xvfb; needs python3-xlib and xdotool.

Usage: scripts/paste-stall.py BINARY [BYTES] [--xclip]
  BYTES    the size of the text, by default 100000000, handed over in pieces as programs do
  --xclip  the clipboard held by xclip (if installed) instead of the suite's own owner"""
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from clipboard import Owner, peak_kb  # noqa: E402
from e2e import APP_TITLE, MAIN_TITLE, Desktop  # noqa: E402
from Xlib import X, display  # noqa: E402
from Xlib.protocol import event  # noqa: E402


class Pinger(threading.Thread):
    """Pings a window over and over, one ping at a time, keeping the longest wait for an answer."""

    def __init__(self, name, window):
        super().__init__(daemon=True)
        self.d = display.Display(name)
        self.window = self.d.create_resource_object("window", window)
        self.root = self.d.screen().root
        # Qt answers to the root window for the structure's listeners, as a window manager would be.
        self.root.change_attributes(event_mask=X.StructureNotifyMask)
        self.protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.ping = self.d.intern_atom("_NET_WM_PING")
        self.lock = threading.Lock()
        self.longest = 0.0
        self.stopping = False

    def reset(self):
        with self.lock:
            longest, self.longest = self.longest, 0.0
        return longest

    def run(self):
        try:
            self.pinging()
        except Exception:  # the display goes at the end while a ping is out
            pass

    def pinging(self):
        serial = 1
        while not self.stopping:
            serial += 1
            sent = time.monotonic()
            self.window.send_event(event.ClientMessage(window=self.window, client_type=self.protocols,
                                                       data=(32, [self.ping, serial, self.window.id, 0, 0])))
            self.d.flush()
            while True:
                e = self.d.next_event()
                if e.type == X.ClientMessage and e.data[1][0] == self.ping and e.data[1][1] == serial:
                    break
            with self.lock:
                self.longest = max(self.longest, time.monotonic() - sent)
            time.sleep(0.005)


class Xclip:
    """xclip holding the clipboard: it stays in the background until the clipboard is taken from it."""

    def __init__(self, desktop, size):
        self.process = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], env=desktop.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        piece = b"1 " * (1 << 20)
        for start in range(0, size, len(piece)):
            self.process.stdin.write(piece[:size - start])
        self.process.stdin.close()
        self.process.stderr.readline()  # "Waiting for selection requests, Control-C to quit"

    def close(self):
        self.process.terminate()
        self.process.wait()


def main():
    args = [a for a in sys.argv[1:] if a != "--xclip"]
    binary = os.path.abspath(args[0])
    size = int(args[1]) if len(args) > 1 else 100 * 1000 * 1000
    desktop = Desktop(accessible=False)
    workdir = tempfile.mkdtemp(prefix="zertanki-stall-")
    game = subprocess.Popen([binary], cwd=workdir, env=desktop.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    owner = None
    try:
        window = desktop.find_window(MAIN_TITLE, pid=game.pid)
        owner = Xclip(desktop, size) if "--xclip" in sys.argv else Owner(desktop, "--size", str(size), "--incremental")
        pinger = Pinger(desktop.display, int(window))
        pinger.start()
        time.sleep(1.0)
        idle = pinger.reset()
        before = peak_kb(game.pid)
        desktop.xdotool("windowfocus", "--sync", window)
        pressed = time.monotonic()
        desktop.keys("ctrl+v")
        desktop.find_window(APP_TITLE, timeout=60, pid=game.pid)
        refused = time.monotonic() - pressed
        time.sleep(0.5)
        stall = pinger.reset()
        added = peak_kb(game.pid) - before
        pinger.stopping = True
        print(f"{size} bytes on the clipboard: refusal shown after {refused * 1000:.0f} ms; longest unanswered "
              f"ping {stall * 1000:.0f} ms (idle {idle * 1000:.0f} ms); peak memory +{added / 1024:.1f} MiB")
    finally:
        if owner:
            owner.close()
        game.kill()
        game.wait()
        desktop.close()


if __name__ == "__main__":
    main()
