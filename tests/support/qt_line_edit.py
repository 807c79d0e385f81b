#!/usr/bin/python3
"""A Qt window with one line edit, the program-level tests' Qt target.

Usage: qt_line_edit.py 5|6 TITLE [read-only] [pty]

read-only: the field takes no paste and never asks for the clipboard.
pty: the program holds a pseudo-terminal open, as programs with a built-in
terminal panel do, without being a terminal.
With ZARVO_ENTRY_LOG set, it appends a line to that file at every change of
the text: the monotonic time in nanoseconds, a tab, the whole text (the
format of the GTK target, so one reader serves both).
"""
import os
import sys
import time

if sys.argv[1] == "6":
    from PyQt6.QtWidgets import QApplication, QLineEdit
else:
    from PyQt5.QtWidgets import QApplication, QLineEdit


def log_change(text):
    path = os.environ.get("ZARVO_ENTRY_LOG")
    if path:
        with open(path, "a", encoding="utf-8") as log:
            log.write(f"{time.monotonic_ns()}\t{text}\n")


options = sys.argv[3:]
if "pty" in options:
    pty_fds = os.openpty()

# An X11 window unless ZARVO_QT_PLATFORM names another Qt platform (wayland).
app = QApplication(sys.argv[:1] + ["-platform", os.environ.get("ZARVO_QT_PLATFORM", "xcb")])
edit = QLineEdit()
edit.setWindowTitle(sys.argv[2])
edit.resize(400, 60)
edit.setReadOnly("read-only" in options)
edit.textChanged.connect(log_change)
edit.show()
sys.exit(app.exec() if hasattr(app, "exec") else app.exec_())
