"""Drives a running GTK program through the accessibility bus, as a person
would: finds its windows, types into the file chooser's location entry,
presses buttons by name and reads message boxes."""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


class Timeout(AssertionError):
    pass


def _children(node):
    try:
        count = node.get_child_count()
    except Exception:
        return []
    out = []
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            child = None
        if child is not None:
            out.append(child)
    return out


def _role(node):
    try:
        return node.get_role_name()
    except Exception:
        return ""


def _name(node):
    try:
        return node.get_name() or ""
    except Exception:
        return ""


def _showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return False


def find_all(root, predicate, limit=4000):
    """Every node under root (root included) for which predicate holds."""
    found, stack, seen = [], [root], 0
    while stack and seen < limit:
        node = stack.pop()
        seen += 1
        if predicate(node):
            found.append(node)
        stack.extend(reversed(_children(node)))
    return found


def wait_for(what, probe, timeout=20.0, interval=0.1):
    """Calls probe until it returns something truthy; raises Timeout."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Timeout("timed out waiting for " + what)
        time.sleep(interval)


class App:
    """One application on the accessibility bus, found by its process id."""

    def __init__(self, pid, timeout=20.0):
        self.pid = pid
        self.node = wait_for("application of pid %d" % pid, self._find, timeout)

    def _find(self):
        desktop = Atspi.get_desktop(0)
        for app in _children(desktop):
            try:
                if app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue
        return None

    def windows(self):
        return [w for w in _children(self.node) if _showing(w)]

    def window(self, role, name=None, timeout=20.0):
        def probe():
            for w in _children(self.node):
                if _role(w) == role and (name is None or _name(w) == name) and _showing(w):
                    return w
            return None

        return wait_for("%s %r" % (role, name), probe, timeout)

    def file_chooser(self, title, timeout=20.0):
        return self.window("file chooser", title, timeout)

    def message_box(self, title=None, timeout=20.0):
        """The visible alert: returns (node, kind, text) with kind 'error' or
        'information' as the box's icon tells. Where the toolkit draws the
        title bar itself (on Wayland), the title is a label too: a label
        that reads `title` is not part of the text."""
        box = self.window("alert", None, timeout)
        texts = [
            _name(n)
            for n in find_all(box, lambda n: _role(n) == "label" and _showing(n))
            if _name(n) and _name(n) != title
        ]
        kind = message_kind(box)
        return box, kind, " ".join(texts)


def message_kind(box):
    """'error' or 'information' from the box's icon; None when it has none."""
    for icon in find_all(box, lambda n: _role(n) == "icon"):
        name = _name(icon).lower()
        desc = ""
        try:
            desc = (icon.get_description() or "").lower()
        except Exception:
            pass
        for word in ("error", "information"):
            if word in name or word in desc:
                return word
    return None


def button(root, label):
    """The showing push button whose name is label (mnemonics stripped)."""
    def probe():
        for b in find_all(root, lambda n: _role(n) in ("push button", "toggle button")):
            if _name(b).replace("_", "") == label and _showing(b):
                return b
        return None

    return wait_for("button %r" % label, probe)


def press(root, label):
    node = button(root, label)
    for i in range(Atspi.Action.get_n_actions(node)):
        if Atspi.Action.get_action_name(node, i) in ("click", "press", "activate"):
            Atspi.Action.do_action(node, i)
            return
    Atspi.Action.do_action(node, 0)


def shows_text(window, entry, text):
    """Whether the window still shows with text in entry."""
    try:
        return _showing(window) and Atspi.Text.get_text(entry, 0, -1) == text
    except Exception:
        return False


def press_until(root, label, done, timeout=60.0):
    """Presses the button, and again every second until done() holds, as a
    press that was ignored leaves it: the file chooser ignores Open while it
    still takes in what was typed, for longer the busier the machine."""
    end = time.monotonic() + timeout
    while True:
        try:
            press(root, label)
        except Timeout:
            if done():  # the button went with the press before
                return
            raise
        try:
            wait_for("the press to be taken", done, timeout=1.0)
            return
        except Timeout:
            if time.monotonic() > end:
                raise


def location_entry(chooser):
    """The file chooser's location text entry (editable, showing)."""
    def probe():
        for node in find_all(chooser, lambda n: _role(n) == "text" and _showing(n)):
            try:
                if node.get_state_set().contains(Atspi.StateType.EDITABLE):
                    return node
            except Exception:
                continue
        return None

    return wait_for("location entry", probe)


def set_text(node, text):
    Atspi.EditableText.set_text_contents(node, text)
    wait_for("entry text", lambda: Atspi.Text.get_text(node, 0, -1) == text, timeout=5)


def extents(node, screen=False):
    """The node's box in its window's coordinates, or the screen's."""
    return Atspi.Component.get_extents(
        node, Atspi.CoordType.SCREEN if screen else Atspi.CoordType.WINDOW)


def client_area(window):
    """The window's client area: its panel under any title bar that the
    toolkit draws itself."""
    panels = [n for n in _children(window) if _role(n) == "panel"]
    return max(panels, key=lambda n: extents(n).y)


def progress_percent(node):
    """[the bar's value in percent], or None while the bus cannot tell."""
    try:
        return [round(100 * Atspi.Value.get_current_value(node)
                      / Atspi.Value.get_maximum_value(node))]
    except Exception:
        return None


def text_extents(node):
    """The box of the node's whole text in its window's coordinates."""
    return Atspi.Text.get_range_extents(node, 0, Atspi.Text.get_character_count(node),
                                        Atspi.CoordType.WINDOW)
