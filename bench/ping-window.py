#!/usr/bin/python3
"""Measures how long a window's program takes to answer the window manager's ping
(_NET_WM_PING) while it works: the longest answer is the longest time its event loop, and so
its painting, was held up. Pings every INTERVAL milliseconds until SIGTERM, then prints the
number of pings, the longest and the median answer in milliseconds.

    ping-window.py WINDOW_ID [INTERVAL]
"""
import signal
import statistics
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

window_id = int(sys.argv[1], 0)
interval = (int(sys.argv[2]) if len(sys.argv) > 2 else 20) / 1000
screen = display.Display()
root = screen.screen().root
root.change_attributes(event_mask=X.StructureNotifyMask)
protocols = screen.intern_atom("WM_PROTOCOLS")
ping = screen.intern_atom("_NET_WM_PING")
window = screen.create_resource_object("window", window_id)
answers = []
running = True


def stop(*_):
    global running
    running = False


signal.signal(signal.SIGTERM, stop)
while running:
    stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
    sent = time.monotonic()
    window.send_event(event.ClientMessage(window=window, client_type=protocols,
                                          data=(32, [ping, stamp, window_id, 0, 0])))
    screen.flush()
    while running:
        if screen.pending_events() == 0:
            time.sleep(0.001)
            continue
        reply = screen.next_event()
        if (reply.type == X.ClientMessage and reply.client_type == protocols and
                reply.data[1][0] == ping and reply.data[1][1] == stamp):
            answers.append((time.monotonic() - sent) * 1000)
            break
    time.sleep(interval)
if answers:
    print(f"{len(answers)} pings, longest answer {max(answers):.1f} ms, "
          f"median {statistics.median(answers):.1f} ms")
