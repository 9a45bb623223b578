#!/usr/bin/env python3
"""Starts the installed game as the desktop menu would, from its desktop entry's command, under Xvfb: the window
must carry the game's title and icon, and the game must work in the player's data folder."""
import os
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e import MAIN_TITLE, Desktop  # noqa: E402

DESKTOP_ENTRY = "/usr/share/applications/ru.zertanki.Zertanki.desktop"


def entry_command():
    with open(DESKTOP_ENTRY, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Exec="):
                return shlex.split(line[len("Exec="):].strip())
    raise AssertionError("the desktop entry has no Exec line")


def main():
    desktop = Desktop()
    home = tempfile.mkdtemp(prefix="zertanki-home-")
    env = dict(desktop.env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               PATH="/usr/local/bin:/usr/bin:/bin:/usr/games")
    game = subprocess.Popen(entry_command(), cwd="/", env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = desktop.find_window(MAIN_TITLE, pid=game.pid)
        icon = subprocess.run(["xprop", "-id", window, "_NET_WM_ICON"], env=desktop.env, capture_output=True,
                              text=True, check=True).stdout
        assert "_NET_WM_ICON(CARDINAL) =" in icon, f"no icon on the window: {icon[:200]!r}"
        folder = os.path.join(home, "data", "zertanki")
        assert os.path.realpath(f"/proc/{game.pid}/cwd") == folder, os.path.realpath(f"/proc/{game.pid}/cwd")
        print(f"installed game: window {window} titled {MAIN_TITLE!r}, icon set, working in {folder}")
    finally:
        game.terminate()
        game.wait(timeout=10)
        desktop.close()


if __name__ == "__main__":
    main()
