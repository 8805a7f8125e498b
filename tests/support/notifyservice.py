#!/usr/bin/python3
"""A desktop notification service of the tests' own.

    notifyservice.py RECORD [--click] -- COMMAND [ARG...]

Owns org.freedesktop.Notifications on the session bus it is started in
(run it under dbus-run-session, so no real desktop is reached), runs
COMMAND, records every Notify call in RECORD as JSON lines (app name,
icon, summary, body, actions, the desktop-entry and urgency hints) and
ends with COMMAND's exit status. With --click it invokes the default
action of each notification 0.2 s after it was shown, as a person's click
does; without, it closes it after 0.2 s as an expired one."""
import json
import os
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


class Service(dbus.service.Object):
    def __init__(self, bus, record, click):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.record = record
        self.click = click
        self.count = 0

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.count += 1
        nid = self.count
        call = {"app": str(app), "icon": str(icon), "summary": str(summary), "body": str(body),
                "actions": [str(a) for a in actions], "timeout": int(timeout),
                "desktop-entry": str(hints.get("desktop-entry", "")), "urgency": int(hints.get("urgency", -1))}
        with open(self.record, "a", encoding="utf-8") as f:
            f.write(json.dumps(call, ensure_ascii=False) + "\n")
        if self.click:
            GLib.timeout_add(200, lambda: self.ActionInvoked(nid, "default") and False)
        else:
            GLib.timeout_add(200, lambda: self.NotificationClosed(nid, 1) and False)
        return nid

    @dbus.service.method(IFACE, out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(IFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("test", "corvina", "1", "1.2")

    @dbus.service.method(IFACE, in_signature="u")
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


def main():
    args = sys.argv[1:]
    split = args.index("--")
    own, command = args[:split], args[split + 1:]
    record, click = own[0], "--click" in own[1:]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(IFACE, bus)  # kept while the loop runs
    Service(bus, record, click)
    loop = GLib.MainLoop()
    status = {"code": 1}
    child = subprocess.Popen(command)

    def ended(pid, wait_status):
        status["code"] = os.waitstatus_to_exitcode(wait_status)
        loop.quit()

    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, ended)
    loop.run()
    del name
    sys.exit(status["code"] if status["code"] >= 0 else 128 - status["code"])


if __name__ == "__main__":
    main()
