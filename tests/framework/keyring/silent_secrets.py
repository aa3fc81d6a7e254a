#!/usr/bin/env python3
# Holds the name of the desktop's secret service on the session bus and never answers a call: it
# owns the name, then never reads its connection again. Prints "ready" once the name is owned.
import sys
import time

import dbus

bus = dbus.SessionBus()
if bus.request_name("org.freedesktop.secrets") != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit(1)
print("ready", flush=True)
while True:
    time.sleep(3600)
