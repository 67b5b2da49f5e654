#!/usr/bin/python3
"""Runs one step of scripts/run.sh: the command's whole output goes to a
log, the user sees one line that says what the step does, and the build's
progress where the command prints it.

    scripts/steps.py LOG WHAT COMMAND...

WHAT is the step's line ("building the program on 4 cores"). COMMAND's
standard output and error are appended to LOG, after a line naming the
command; its lines that begin with a build's progress, cmake's "[ 40%]" or
Ninja's "[12/30]", show as a percentage: updated in place on a terminal
(where the line ends with "done in N s" or "failed"), one line per ten per
cent otherwise. Exits with COMMAND's status (128 + the signal's number where
a signal ended it); saying why it failed is the caller's.
"""
import os
import re
import subprocess
import sys
import time

# A progress mark at the start of a line, after any colour codes.
PROGRESS = re.compile(rb'^(?:\x1b\[[0-9;]*m)*\[\s*(?:(\d{1,3})%|(\d{1,9})/(\d{1,9}))\]')
# Only a line's start can hold the mark: so much of each line is kept.
HEAD = 64


def percent(line):
    """The progress a line of output reports, or None."""
    m = PROGRESS.match(line)
    if not m:
        return None
    if m.group(1) is not None:
        return min(int(m.group(1)), 100)
    done, total = int(m.group(2)), int(m.group(3))
    return min(done * 100 // total, 100) if total else None


class Display:
    """The step's line on the user's standard error."""

    def __init__(self, what, out):
        self.what, self.out = what, out
        self.terminal = out.isatty()
        self.shown = -1          # the percentage on the terminal's line
        self.decile = 0          # the last tenth said, off a terminal
        if self.terminal:
            self.show('')
        else:
            self.say(what + '…')

    def say(self, text):
        self.out.write(text + '\n')
        self.out.flush()

    def show(self, tail):
        # (A line wider than the terminal wraps, and \r would go back to its
        # last row only.)
        try:
            width = os.get_terminal_size(self.out.fileno()).columns or 80
        except OSError:
            width = 80
        line = (self.what + '…' + tail)[:max(width - 1, 1)]
        self.out.write('\r' + line + '\x1b[K')
        self.out.flush()

    def progress(self, pct):
        if self.terminal:
            if pct > self.shown:
                self.shown = pct
                self.show(' %d%%' % pct)
        elif pct // 10 > self.decile and pct < 100:
            self.decile = pct // 10
            self.say('%s… %d%%' % (self.what, self.decile * 10))

    def end(self, status, seconds):
        if not self.terminal:
            return
        self.show(' done in %s' % took(seconds) if status == 0 else ' failed')
        self.out.write('\n')
        self.out.flush()


def took(seconds):
    seconds = int(round(seconds))
    return '%d s' % seconds if seconds < 60 else '%d min %d s' % divmod(seconds, 60)


def run(log_path, what, command, out=sys.stderr):
    with open(log_path, 'ab') as log:
        # (Names as the system gave them, UTF-8 or not.)
        log.write(('==> %s: %s\n' % (what, ' '.join(command))).encode('utf-8', 'surrogateescape'))
        log.flush()
        display = Display(what, out)
        start = time.monotonic()
        try:
            child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except OSError as e:
            log.write(('%s: %s\n' % (command[0], e.strerror)).encode('utf-8', 'surrogateescape'))
            display.end(127, 0)
            return 127
        head = b''
        try:
            while True:
                chunk = os.read(child.stdout.fileno(), 65536)
                if not chunk:
                    break
                log.write(chunk)
                log.flush()
                lines = chunk.split(b'\n')
                for rest in lines[:-1]:
                    pct = percent(head + rest[:HEAD])
                    head = b''
                    if pct is not None:
                        display.progress(pct)
                head = (head + lines[-1][:HEAD])[:HEAD]
            if head:
                pct = percent(head)
                if pct is not None:
                    display.progress(pct)
            status = child.wait()
        except KeyboardInterrupt:
            # (The terminal's interrupt reached the command too.)
            status = child.wait()
        status = 128 - status if status < 0 else status
        display.end(status, time.monotonic() - start)
        return status


def main(argv):
    if len(argv) < 4:
        sys.stderr.write('usage: steps.py LOG WHAT COMMAND...\n')
        return 2
    return run(argv[1], argv[2], argv[3:])


if __name__ == '__main__':
    sys.exit(main(sys.argv))
