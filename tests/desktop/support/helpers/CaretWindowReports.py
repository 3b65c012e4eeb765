# What both GTK caret test windows print after a change of their field, written once: "text <text> x y w h"
# (newlines written as "\n") with `where()`'s rectangle, then, once the field has drawn it, what
# `report_caret` prints.

from gi.repository import GLib


def say(line):
    print(line, flush=True)


def report_changes(field, multi_line, where, report_caret):
    def changed(*_):
        if multi_line:
            buffer = field.get_buffer()
            text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), False)
        else:
            text = field.get_text()
        say("text %s %s" % (text.replace("\n", "\\n"), where()))
        GLib.timeout_add(100, report_caret)

    (field.get_buffer() if multi_line else field).connect("changed", changed)
