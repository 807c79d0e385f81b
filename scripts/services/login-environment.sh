# Sourced by the scripts/services/with-* wrappers (through session-groups.sh).
# A private session starts from what a login gives every desktop session,
# whatever the caller had: a UTF-8 locale (Firefox never shows its window
# without one, and xterm would write Latin-1), and SHELL, which terminals
# (lxterminal among them) run their command through and which would
# otherwise be the login shell of the acceptance desktop's system user,
# nologin.
export SHELL=/bin/bash LANG=C.UTF-8
unset LC_ALL
