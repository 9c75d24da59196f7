"""XScreenSaver's settings program, read through the accessibility bus.

Run by tests/x11/xscreensaver_settings.sh inside a session bus of its own
(dbus-run-session, which starts the accessibility bus on demand): starts
xscreensaver-settings, presses its "Settings..." button for the selected
saver, and writes what the settings dialog shows into OUT/:

  widgets.txt     one line per widget of the dialog's first page: its role
                  and its accessible name (the label a person reads; a
                  slider's label is the line before it)
  command.txt     the command line the dialog would write, as it shows it,
                  with every widget at its default
  changed.txt     the command line after the waves slider is set to 9 and
                  the effect select to "Fade effect", as a person would
  screen.png      the screen with the dialog open, taken by SCREENSHOT

Exit code 0 when all of it was read, 1 with a line on stderr otherwise.
"""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

OUT = sys.argv[1]
SCREENSHOT = sys.argv[2]


def fail(why):
    print("settings_panel: " + why, file=sys.stderr)
    sys.exit(1)


def walk(node, depth=0, out=None):
    """Every node below node, depth first: (depth, role, name, node)."""
    if out is None:
        out = []
    try:
        out.append((depth, node.get_role_name(), node.get_name() or "", node))
        count = node.get_child_count()
    except Exception:  # a node that went away while being read
        return out
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "xscreensaver-settings":
            return app
    return None


def wait_for(what, find, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fail("no " + what + " after %d s" % seconds)


def first(nodes, role, name=None):
    for _, r, n, node in nodes:
        if r == role and (name is None or n == name):
            return node
    return None


def dialog_of(app):
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and window.get_role_name() == "dialog" and "Settings" in (window.get_name() or ""):
            return window
    return None


def command_text(dialog):
    """The text of the dialog's command-line box (its "Advanced" page)."""
    nodes = walk(dialog)
    for k, (_, role, name, _) in enumerate(nodes):
        if role == "label" and name == "Command Line:":
            break
    else:
        fail("the dialog has no \"Command Line:\" label")
    for _, role, _, node in nodes:
        if role == "text":
            text = node.get_text_iface()
            return text.get_text(0, text.get_character_count())
    fail("the dialog has no command-line box")


def settle():
    time.sleep(0.5)


saver = subprocess.Popen(["xscreensaver-settings"], stdout=open(os.path.join(OUT, "settings.log"), "w"),
                         stderr=subprocess.STDOUT)
try:
    app = wait_for("xscreensaver-settings on the accessibility bus", application)
    button = wait_for("\"Settings...\" button", lambda: first(walk(app), "push button", "Settings..."))
    frame = first(walk(app), "panel", "Moiray")
    if frame is None:
        fail("the main window does not show Moiray as the selected saver")
    button.get_action_iface().do_action(0)
    dialog = wait_for("settings dialog", lambda: dialog_of(app))
    settle()

    # the first page of the dialog: the saver's own widgets
    page = first(walk(dialog), "page tab")
    with open(os.path.join(OUT, "widgets.txt"), "w") as f:
        for _, role, name, _ in walk(page):
            # a slider has no name of its own: its label is the line above
            if role in ("label", "slider", "combo box", "menu item", "check box") and (name or role == "slider"):
                f.write(role + ": " + name + "\n")
    with open(os.path.join(OUT, "command.txt"), "w") as f:
        f.write(command_text(dialog) + "\n")
    # The dialog's window, mapped: without a window manager GTK puts it
    # beside the main window (of the same title), off the screen; it is
    # moved to the top-left corner for the screenshot.
    def dialog_window():
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Moiray Settings"],
                             capture_output=True, text=True).stdout.split()
        return ids[1:] and ids[-1] or None
    window = wait_for("mapped settings window", dialog_window)
    subprocess.run(["xdotool", "windowmove", "--sync", window, "0", "0"], timeout=10)
    settle()
    if subprocess.run([SCREENSHOT, os.path.join(OUT, "screen.png")]).returncode != 0:
        fail("no screenshot")

    # a person's changes: the waves slider to 9, the effect to Fade
    nodes = walk(page)
    sliders = [node for _, role, _, node in nodes if role == "slider"]
    if not sliders:
        fail("the dialog shows no slider")
    sliders[0].get_value_iface().set_current_value(9)
    effect = None
    for _, role, name, node in nodes:
        if role == "combo box" and first(walk(node), "menu item", "Fade effect") is not None:
            effect = node
    if effect is None:
        fail("no select offers \"Fade effect\"")
    items = [node for _, role, _, node in walk(effect) if role == "menu item"]
    names = [node.get_name() for node in items]
    effect.get_selection_iface().select_child(names.index("Fade effect"))
    settle()
    with open(os.path.join(OUT, "changed.txt"), "w") as f:
        f.write(command_text(dialog) + "\n")

finally:
    saver.terminate()
    saver.wait()
