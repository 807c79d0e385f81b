#!/usr/bin/python3
# Usage: desktop-keys.py mutter|portal FIFO ACKS
# The test desktop's keyboard: holds one remote-desktop session for the
# whole run and presses what the tests ask for. On GNOME (mutter) the
# compositor's own org.gnome.Mutter.RemoteDesktop, whose session also gives
# the headless seat the keyboard it otherwise lacks (no window gets the
# focus without one); on KDE Plasma (portal) the RemoteDesktop portal, which
# asks nothing there. Runs as the desktop's user: the portal names its
# callers by their process.
#
# Each line written to FIFO is "ID CODE STATE": an evdev key code pressed
# (STATE 1) or let go (0); "ID move DX DY": the pointer moved by DX, DY
# logical pixels; "ID button CODE STATE": an evdev pointer button (272 the
# left one) pressed or let go. Once the desktop took it, "ID" is appended
# to ACKS. The first key of a new Mutter session is dropped, so a Shift tap
# goes first.
import os
import sys

from gi.repository import Gio, GLib

mode, fifo, acks = sys.argv[1], sys.argv[2], sys.argv[3]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(name, path, interface, method, args=None, reply=None):
    return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, -1, None)


def mutter_session():
    session = call('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop',
                   'org.gnome.Mutter.RemoteDesktop', 'CreateSession', None, '(o)')[0]
    interface = 'org.gnome.Mutter.RemoteDesktop.Session'
    call('org.gnome.Mutter.RemoteDesktop', session, interface, 'Start')

    def key(code, pressed):
        call('org.gnome.Mutter.RemoteDesktop', session, interface, 'NotifyKeyboardKeycode',
             GLib.Variant('(ub)', (code, pressed)))

    def move(dx, dy):
        call('org.gnome.Mutter.RemoteDesktop', session, interface, 'NotifyPointerMotionRelative',
             GLib.Variant('(dd)', (dx, dy)))

    def button(code, pressed):
        call('org.gnome.Mutter.RemoteDesktop', session, interface, 'NotifyPointerButton',
             GLib.Variant('(ib)', (code, pressed)))
    return key, move, button


def portal_session():
    name, path = 'org.freedesktop.portal.Desktop', '/org/freedesktop/portal/desktop'
    interface = 'org.freedesktop.portal.RemoteDesktop'
    sender = bus.get_unique_name()[1:].replace('.', '_')
    loop = GLib.MainLoop()

    def request(method, args, token):
        answer = {}

        def responded(_c, _s, _p, _i, _n, parameters):
            answer['value'] = parameters.unpack()
            loop.quit()
        watch = bus.signal_subscribe(name, 'org.freedesktop.portal.Request', 'Response',
                                     f'{path}/request/{sender}/{token}', None, 0, responded)
        call(name, path, interface, method, args)
        loop.run()
        bus.signal_unsubscribe(watch)
        code, results = answer['value']
        if code != 0:
            sys.exit(f'desktop-keys: {method} refused ({code})')
        return results

    token = lambda word: {'handle_token': GLib.Variant('s', word)}
    session = request('CreateSession', GLib.Variant(
        '(a{sv})', ({**token('create'), 'session_handle_token': GLib.Variant('s', 'keys')},)), 'create')['session_handle']
    # Keyboard (1) and pointer (2).
    request('SelectDevices', GLib.Variant('(oa{sv})', (session, {**token('select'), 'types': GLib.Variant('u', 3)})),
            'select')
    request('Start', GLib.Variant('(osa{sv})', (session, '', token('start'))), 'start')

    def key(code, pressed):
        call(name, path, interface, 'NotifyKeyboardKeycode', GLib.Variant('(oa{sv}iu)', (session, {}, code, int(pressed))))

    def move(dx, dy):
        call(name, path, interface, 'NotifyPointerMotion', GLib.Variant('(oa{sv}dd)', (session, {}, dx, dy)))

    def button(code, pressed):
        call(name, path, interface, 'NotifyPointerButton', GLib.Variant('(oa{sv}iu)', (session, {}, code, int(pressed))))
    return key, move, button


key, move, button = mutter_session() if mode == 'mutter' else portal_session()
key(42, True)
key(42, False)
with open(acks, 'a') as out:
    out.write('ready\n')
# Read and write ends both open: the writers' closing never ends the loop.
with open(os.open(fifo, os.O_RDWR), 'r') as commands:
    for line in commands:
        words = line.split()
        if len(words) == 4 and words[1] == 'move':
            move(float(words[2]), float(words[3]))
        elif len(words) == 4 and words[1] == 'button':
            button(int(words[2]), words[3] == '1')
        elif len(words) == 3:
            key(int(words[1]), words[2] == '1')
        else:
            continue
        with open(acks, 'a') as out:
            out.write(words[0] + '\n')
