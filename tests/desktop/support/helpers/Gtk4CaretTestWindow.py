#!/usr/bin/python3
# The caret test window in GTK 4, whose accessibility answers in its window's coordinates: one entry, or a
# text view when started with "multiline", under a header bar. It prints what the GTK 3 window prints, but
# relative to its X window's top-left corner (GTK 4 cannot tell where its window is on screen), in the X
# server's pixels: "focus x y w h" once the field
# has focus in the active window, "text <text> x y w h" after every change, then "caret x y w h", the caret
# as the text view draws it (the entry's is not printed: GTK 4 keeps its layout to itself).

import sys

import gi

# The shared part beside this file is imported without leaving compiled files in the sources.
sys.dont_write_bytecode = True

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402
from CaretWindowReports import report_changes, say  # noqa: E402

multi_line = "multiline" in sys.argv[1:]
window = Gtk.Window(title="Caret test window")
# Its own title bar, as GNOME's programs draw it: the window manager then leaves it undecorated, and GTK keeps
# a margin for resizing all round inside the X window.
window.set_titlebar(Gtk.HeaderBar())
window.set_default_size(420, 260 if multi_line else 120)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
for side in ("top", "bottom", "start", "end"):
    getattr(box, "set_margin_" + side)(12)
box.append(Gtk.Label(label="Type here:", xalign=0))
if multi_line:
    field = Gtk.TextView()
    field.set_size_request(-1, 160)
else:
    field = Gtk.Entry()
box.append(field)
window.set_child(box)
loop = GLib.MainLoop()
window.connect("close-request", lambda *_: loop.quit())


def in_window(x, y):
    # The widget's point in the window's surface, which is the X window.
    point_x, point_y = field.translate_coordinates(window, x, y)[-2:]
    shift_x, shift_y = window.get_surface_transform()
    scale = window.get_scale_factor()
    return (point_x + shift_x) * scale, (point_y + shift_y) * scale


def where():
    x, y = in_window(0, 0)
    scale = window.get_scale_factor()
    return "%d %d %d %d" % (x, y, field.get_width() * scale, field.get_height() * scale)


def report_caret():
    if multi_line:
        buffer = field.get_buffer()
        location = field.get_iter_location(buffer.get_iter_at_mark(buffer.get_insert()))
        cx, cy = field.buffer_to_window_coords(Gtk.TextWindowType.WIDGET, location.x, location.y)
        x, y = in_window(cx, cy)
        say("caret %d %d %d %d" % (x, y, 1, location.height * window.get_scale_factor()))
    return False


report_changes(field, multi_line, where, report_caret)


def has_focus():
    focus = window.get_focus()
    return focus is not None and (focus == field or focus.is_ancestor(field))


def activate():
    # Asks until the window manager grants the focus, then stops, so another window can take it.
    if window.is_active() and has_focus():
        say("focus " + where())
        return False
    window.present()
    field.grab_focus()
    return True


window.present()
field.grab_focus()
GLib.timeout_add(200, activate)
loop.run()
