#!/usr/bin/python3
# Stands in for systemd-localed (org.freedesktop.locale1) on the bus the test gives mutter as its system
# bus. Without gnome-shell, mutter takes its keyboard layout from localed's X11Layout at start and
# otherwise types with "us"; a container has no localed. Prints "ready" once the name is owned.
#
# Usage: localestandin.py LAYOUT
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name='org.freedesktop.locale1'>
<property name='X11Layout' type='s' access='read'/><property name='X11Model' type='s' access='read'/>
<property name='X11Variant' type='s' access='read'/><property name='X11Options' type='s' access='read'/>
<property name='Locale' type='as' access='read'/><property name='VConsoleKeymap' type='s' access='read'/>
</interface></node>"""

values = {
    "X11Layout": GLib.Variant("s", sys.argv[1] if len(sys.argv) > 1 else "us"),
    "X11Model": GLib.Variant("s", "pc105"),
    "X11Variant": GLib.Variant("s", ""),
    "X11Options": GLib.Variant("s", ""),
    "Locale": GLib.Variant("as", []),
    "VConsoleKeymap": GLib.Variant("s", ""),
}
interface = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
loop = GLib.MainLoop()


def acquired(connection, name):
    connection.register_object("/org/freedesktop/locale1", interface, None,
                               lambda c, s, p, i, prop: values[prop], None)


def owned(connection, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SYSTEM, "org.freedesktop.locale1", Gio.BusNameOwnerFlags.NONE, acquired, owned,
                 lambda c, n: loop.quit())
loop.run()
