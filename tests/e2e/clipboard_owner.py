#!/usr/bin/env python3
"""Owns the X clipboard with a text of a given size and hands it over as a real program would: whole in the
property, or in pieces (INCR) as programs do for big texts. Prints "ready" once it owns the clipboard; serves
until the clipboard is taken from it or it is ended.

Usage: clipboard_owner.py (--text TEXT | --size BYTES) [--incremental] [--mute]
  --size BYTES     the text is BYTES digits and spaces, which no position is
  --incremental    hands the text over in pieces, announcing its whole size as the INCR bound
  --mute           lists its targets but never hands the text over, as a hung program does"""
import argparse
import sys

from Xlib import X, Xatom, display, error
from Xlib.protocol import event

# Below the X protocol's largest request without BIG-REQUESTS, which python3-xlib does not use.
PIECE = 192 * 1024


def main():
    parser = argparse.ArgumentParser()
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--text")
    what.add_argument("--size", type=int)
    parser.add_argument("--incremental", action="store_true")
    parser.add_argument("--mute", action="store_true")
    args = parser.parse_args()
    data = args.text.encode() if args.text is not None else (b"1 " * (args.size // 2 + 1))[:args.size]

    d = display.Display()
    # A requestor may destroy its window mid-transfer (a refusal does): what it leaves is no fault of the owner.
    d.set_error_handler(lambda *_: None)
    owner = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    clipboard, targets, utf8, incr = (d.intern_atom(name) for name in ("CLIPBOARD", "TARGETS", "UTF8_STRING", "INCR"))
    owner.set_selection_owner(clipboard, X.CurrentTime)
    if d.get_selection_owner(clipboard) != owner:
        sys.exit("could not own the clipboard")
    print("ready", flush=True)

    transfers = {}  # requestor window id -> [window, property, type, offset]
    while True:
        e = d.next_event()
        if e.type == X.SelectionClear:
            return
        if e.type == X.SelectionRequest:
            requestor = e.requestor
            prop = e.property or e.target
            if e.target == targets:
                requestor.change_property(prop, Xatom.ATOM, 32, [targets, utf8, Xatom.STRING])
            elif e.target in (utf8, Xatom.STRING):
                if args.mute:
                    continue
                if args.incremental:
                    requestor.change_attributes(event_mask=X.PropertyChangeMask)
                    requestor.change_property(prop, incr, 32, [len(data)])
                    transfers[requestor.id] = [requestor, prop, e.target, 0]
                else:
                    requestor.change_property(prop, e.target, 8, data)
            else:
                prop = X.NONE
            requestor.send_event(event.SelectionNotify(time=e.time, requestor=requestor, selection=e.selection,
                                                       target=e.target, property=prop))
            d.flush()
        elif e.type == X.PropertyNotify and e.state == X.PropertyDelete and e.window.id in transfers:
            transfer = transfers[e.window.id]
            window, prop, target, offset = transfer
            if transfer[3] < 0:
                continue
            piece = data[offset:offset + PIECE]
            try:
                window.change_property(prop, target, 8, piece)
                d.flush()
            except error.XError:
                del transfers[e.window.id]
                continue
            # The piece of no bytes ends the transfer; its own deletion asks for nothing more.
            transfer[3] = offset + len(piece) if piece else -1


if __name__ == "__main__":
    main()
