"""Drives a running Qt application from outside through accessibility (AT-SPI),
the way a screen reader or a user's assistive tool sees it.

Controls are found by role and accessible name (the caption of a button, the
text of the label that is a box's buddy), only among those on screen unless
asked otherwise. Every wait polls with a deadline and fails with a message
that says what was awaited, plus a screenshot of the screen at that moment.
"""

import os
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

KEY_RETURN = 0xFF0D


class UiError(AssertionError):
    pass


def keysym(ch):
    """X keysym of one character: Latin-1 keysyms are the code point, others
    are 0x01000000 + the code point."""
    if ch == "\n":
        return KEY_RETURN
    code = ord(ch)
    if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF:
        return code
    return 0x01000000 + code


class Screen:
    """Numbered screenshots of the whole X screen into one folder."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if name.endswith(".png"):
                os.remove(os.path.join(folder, name))

    def shot(self, label):
        self.count += 1
        path = os.path.join(self.folder, "%02d-%s.png" % (self.count, label))
        subprocess.run(["import", "-window", "root", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path


def wait_for_display(timeout=10):
    """Waits until the X server of $DISPLAY answers a client."""
    deadline = time.monotonic() + timeout
    while True:
        probe = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True)
        if probe.returncode == 0:
            return
        if time.monotonic() > deadline:
            raise UiError("the X display %s does not answer: %s"
                          % (os.environ.get("DISPLAY"), probe.stderr.strip()))
        time.sleep(0.1)


class App:
    """One running application process and its accessibility tree."""

    def __init__(self, argv, env, screen, name, timeout=20):
        self.screen = screen
        wait_for_display()
        self.process = subprocess.Popen(argv, env=env)
        self.root = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.root is None:
            if self.process.poll() is not None:
                raise UiError("%s ended before showing a window (status %d)"
                              % (argv[0], self.process.returncode))
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(i)
                if child is not None and child.get_process_id() == self.process.pid:
                    self.root = child
            if self.root is None:
                time.sleep(0.1)
        if self.root is None:
            raise UiError("%s never appeared on the accessibility bus" % name)
        # States and names change under us all the time: ask every time.
        self.root.set_cache_mask(Atspi.Cache.NONE)

    # -- finding ---------------------------------------------------------

    @staticmethod
    def showing(node):
        """On screen. A sheet's frame inside the main window never says so
        itself; its content does."""
        try:
            if node.get_state_set().contains(Atspi.StateType.SHOWING):
                return True
            if node.get_role_name() == "frame" and node.get_child_count() > 0:
                content = node.get_child_at_index(0)
                return content is not None and content.get_state_set().contains(Atspi.StateType.SHOWING)
        except Exception:
            pass
        return False

    def all(self, role, name=None, within=None, showing=True):
        """Every control of the role (and name) under `within` (the whole
        application by default), in tree order."""
        found = []
        stack = [within or self.root]
        while stack:
            node = stack.pop()
            try:
                count = node.get_child_count()
                if node.get_role_name() == role and (name is None or node.get_name() == name) \
                        and (not showing or self.showing(node)):
                    found.append(node)
            except Exception:
                continue  # gone while we looked
            for i in reversed(range(count)):
                child = node.get_child_at_index(i)
                if child is not None:
                    stack.append(child)
        return found

    WINDOW_ROLES = ("frame", "internal frame", "dialog", "alert", "filler", "window")

    def find(self, role, name=None, within=None, showing=True, timeout=10):
        return self.wait(lambda: next(iter(self.all(role, name, within, showing)), None),
                         "%s %r on screen" % (role, name), timeout)

    def window(self, title, timeout=10):
        """A top-level window or a sheet inside the main window, by title."""
        return self.wait(lambda: next((w for role in self.WINDOW_ROLES for w in self.all(role, title)), None),
                         "window %r on screen" % title, timeout)

    def gone(self, role, name, within=None, timeout=10):
        self.wait(lambda: not self.all(role, name, within), "%s %r to go" % (role, name), timeout)

    # -- acting ----------------------------------------------------------

    def press(self, role_or_node, name=None, within=None):
        node = role_or_node if name is None else self.find(role_or_node, name, within)
        if not node.get_state_set().contains(Atspi.StateType.ENABLED):
            self.fail("%r is disabled" % node.get_name())
        for i in range(node.get_n_actions()):
            if node.get_action_name(i) in ("Press", "press", "click", "Toggle", "toggle"):
                node.do_action(i)
                return node
        node.do_action(0)
        return node

    def button(self, caption, within=None):
        return self.press("push button", caption, within)

    def set_text(self, node, text, secret=False):
        """Puts the text in the box as a whole, as assistive tools do. A
        password box shows only as many stars: then only the length is
        checked."""
        node.set_text_contents(text)
        if secret:
            self.wait(lambda: node.get_character_count() == len(text),
                      "%r to hold %d characters" % (node.get_name(), len(text)))
        else:
            self.wait(lambda: self.text(node) == text.replace("\r\n", "\n"),
                      "%r to hold %r" % (node.get_name(), text))

    def toplevel(self, node):
        while True:
            parent = node.get_parent()
            if parent is None or parent.get_role_name() == "application":
                return node
            node = parent

    def x_window(self, window):
        """The X window id of a top-level window: the visible window of the
        process with the same place and size on the screen."""
        box = window.get_extents(Atspi.CoordType.SCREEN)
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                             capture_output=True, text=True, timeout=10).stdout.split()
        for wid in ids:
            shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                                   capture_output=True, text=True, timeout=10).stdout
            geo = dict(line.split("=", 1) for line in shell.split() if "=" in line)
            if [int(geo.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT")] == \
                    [box.x, box.y, box.width, box.height]:
                return wid
        self.fail("no X window for %r at %d,%d %dx%d" % (window.get_name(), box.x, box.y,
                                                          box.width, box.height))

    def focus(self, node):
        """Gives the keyboard to the box: its window gets the X input focus
        (there is no window manager to do it), then the box takes focus."""
        wid = self.x_window(self.toplevel(node))
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        node.grab_focus()
        self.wait(lambda: node.get_state_set().contains(Atspi.StateType.FOCUSED),
                  "focus in %r" % node.get_name())

    def type_text(self, node, text, pause=0.03):
        """Types the text key by key into the box (focused first)."""
        self.focus(node)
        before = self.text(node)
        node.set_caret_offset(node.get_character_count())
        for ch in text:
            Atspi.generate_keyboard_event(keysym(ch), None, Atspi.KeySynthType.SYM)
            time.sleep(pause)
        self.wait(lambda: self.text(node) == before + text,
                  "typed %r in %r" % (text, node.get_name()))

    @staticmethod
    def checked(node):
        return node.get_state_set().contains(Atspi.StateType.CHECKED)

    @staticmethod
    def first_character_shown(node):
        """Whether the box draws its first character inside its own frame."""
        box = node.get_extents(Atspi.CoordType.SCREEN)
        ch = node.get_character_extents(0, Atspi.CoordType.SCREEN)
        return ch.width > 0 and box.x <= ch.x and box.y <= ch.y and \
            ch.x + ch.width <= box.x + box.width and ch.y + ch.height <= box.y + box.height + 2

    @staticmethod
    def text(node):
        if node.get_role_name() == "label":
            return node.get_name()
        return node.get_text(0, -1)

    # -- waiting ---------------------------------------------------------

    def wait(self, probe, what, timeout=10):
        """Asks `probe` until it gives something true (a control, or True)
        and returns that. `what` says what was awaited; it may be a function,
        asked only when the wait fails, to tell what was seen instead."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                found = probe()
                if found:
                    return found
            except Exception:
                pass  # a control gone while we looked: ask again
            if time.monotonic() > deadline:
                self.fail("waited in vain for " + (what() if callable(what) else what))
            time.sleep(0.05)

    def fail(self, why):
        if self.screen:
            why += " (screen: %s)" % self.screen.shot("failure")
        raise UiError(why)

    def dialog_with(self, text, timeout=10):
        """The top-level window on screen that shows a label with exactly
        this text."""
        return self.wait(lambda: next((w for role in self.WINDOW_ROLES for w in self.all(role)
                                       if self.toplevel(w) is w and self.all("label", text, within=w)),
                                      None),
                         "a window with the text %r" % text, timeout)

    def alert(self, text, timeout=10):
        """The message box on screen that shows exactly this text."""
        def texts(box):
            return [self.text(label) for label in self.all("label", within=box)]
        return self.wait(lambda: next((b for b in self.all("alert") if text in texts(b)), None),
                         lambda: "the message %r (message boxes shown: %r)"
                         % (text, [texts(b) for b in self.all("alert")]), timeout)

    def ended(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("the application did not end")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
