#!/usr/bin/env python3
"""A sound device's listener for the lost-device tests: reads BYTES bytes of
what a program writes into the FIFO into FILE, then either goes away, as a
device unplugged ("leave"), or stays and takes whatever more comes until it
is ended ("stay").  The pipe's buffer is at its smallest (a page), so that
what the program wrote and no one read is at most that, however late the
listener is scheduled on a busy machine: the sound lost as the device goes
is the program's doing, not the test's.  FILE.ready appears once the pipe is
set up and the program may start, FILE.heard when the first bytes come
and FILE.full once FILE has its bytes.

usage: listen_device.py FIFO FILE BYTES leave|stay
"""
import fcntl
import os
import sys

fifo, path, wanted, then = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
# Opened for writing as well, the pipe exists at once and never reads as
# ended before the program opens it; both ends close as the listener goes.
pipe = os.open(fifo, os.O_RDWR)
try:
    fcntl.fcntl(pipe, fcntl.F_SETPIPE_SZ, 4096)
except OSError:
    pass  # a program already waiting has filled more: only the first listener needs it
# What the program wrote before the listener came (into a pipe that its
# lost device still holds) was never heard: a device plugged in hears what
# comes after.
os.set_blocking(pipe, False)
try:
    while os.read(pipe, 65536):
        pass
except BlockingIOError:
    pass
os.set_blocking(pipe, True)
open(path + '.ready', 'wb').close()
with open(path, 'wb') as out:
    while wanted > 0:
        data = os.read(pipe, min(wanted, 65536))
        if out.tell() == 0:
            open(path + '.heard', 'wb').close()
        out.write(data)
        wanted -= len(data)
open(path + '.full', 'wb').close()
while then == 'stay':
    os.read(pipe, 65536)
