#!/usr/bin/env python3
"""Holds LOCK as dpkg and apt hold theirs (an fcntl lock on the whole file),
says "held" once it does, and keeps it until it is killed.

    python3 hold_lock.py LOCK
(Run by python3, so that /proc names the holder "python3".)
"""
import fcntl
import sys
import time


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: hold_lock.py LOCK")
    lock = open(argv[1], "a")
    fcntl.lockf(lock, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(3600)


if __name__ == "__main__":
    main(sys.argv)
