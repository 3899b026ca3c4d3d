#!/usr/bin/python3
# Answers the desktop's "Remote desktop" consent dialog of xdg-desktop-portal-gnome through the
# accessibility bus, as a user would with the mouse: "share" ticks "Allow remote interaction" (Share
# stays insensitive until then) and presses Share; "cancel" presses Cancel. Prints "shared" or
# "cancelled" and ends with 0 once answered; prints "no dialog" and ends with 1 when none came in time.
#
# Usage: answerdialog.py share|cancel [TIMEOUT_SECONDS]
import sys
import time

import pyatspi
from gi.repository import GLib


def find(node, predicate, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if predicate(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), predicate, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def dialog():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or "portal-gnome" not in (app.name or ""):
                continue
        except Exception:
            continue
        # A dialog answered before may linger in the cache; only one on the screen counts.
        frame = find(app, lambda n: n.getRoleName() in ("frame", "dialog", "window") and
                     n.getState().contains(pyatspi.STATE_SHOWING) and
                     find(n, lambda b: b.getRoleName() == "push button") is not None)
        if frame is not None:
            return frame
    return None


def wait(seconds):
    # The list of applications is kept up to date by the accessibility bus's signals, which arrive only
    # while GLib's main context runs: a plain sleep would never see a dialog that comes later.
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def click(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "click":
            return action.doAction(i)
    return action.doAction(0)


def main():
    answer = sys.argv[1] if len(sys.argv) > 1 else "share"
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    deadline = time.monotonic() + timeout
    toggled = 0.0
    while time.monotonic() < deadline:
        frame = dialog()
        if frame is None:
            wait(0.1)
            continue
        if answer == "cancel":
            button = find(frame, lambda n: n.getRoleName() == "push button" and "Cancel" in (n.name or ""))
            if button is not None and click(button):
                print("cancelled", flush=True)
                return 0
            wait(0.1)
            continue
        # Without the tick, Share grants the screen but no keyboard. The box's state comes back a moment
        # after the toggle: toggled again only if it has not come in a second.
        box = find(frame, lambda n: n.getRoleName() == "check box")
        if box is None:
            wait(0.1)
            continue
        if not box.getState().contains(pyatspi.STATE_CHECKED):
            if time.monotonic() - toggled > 1.0:
                toggled = time.monotonic()
                action = box.queryAction()
                for i in range(action.nActions):
                    if action.getName(i) in ("toggle", "click"):
                        action.doAction(i)
                        break
            wait(0.1)
            continue
        share = find(frame, lambda n: n.getRoleName() == "push button" and "Share" in (n.name or ""))
        if share is not None and share.getState().contains(pyatspi.STATE_SENSITIVE):
            if click(share):
                print("shared", flush=True)
                return 0
        wait(0.1)
    desktop = pyatspi.Registry.getDesktop(0)
    names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
    print("no dialog; applications on the accessibility bus: %s" % names, flush=True)
    return 1


if __name__ == "__main__":
    sys.exit(main())
