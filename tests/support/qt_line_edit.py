#!/usr/bin/python3
"""A Qt window with one line edit, the program-level tests' Qt target.

Usage: qt_line_edit.py 5|6 TITLE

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


# An X11 window unless ZARVO_QT_PLATFORM names another Qt platform (wayland).
app = QApplication(sys.argv[:1] + ["-platform", os.environ.get("ZARVO_QT_PLATFORM", "xcb")])
edit = QLineEdit()
edit.setWindowTitle(sys.argv[2])
edit.resize(400, 60)
edit.textChanged.connect(log_change)
edit.show()
sys.exit(app.exec() if hasattr(app, "exec") else app.exec_())
