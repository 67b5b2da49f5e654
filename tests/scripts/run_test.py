#!/usr/bin/python3
"""scripts/run.sh in a copy of its scripts, with stand-ins on PATH for
dpkg-query, apt-get, sudo, nproc and cmake, and for the program the build
makes: one line per step, the whole output in build-release/run.log, which
the lines name; a failed step shows the log's end, its path and the step's
status; VERBOSE=1 shows everything; the program's output and status pass
through byte for byte. On a terminal the build's progress is one line,
rewritten in place, and no line is wider than the terminal. A step logs
names that are not UTF-8 as they are.

    tests/scripts/run_test.py
"""
import fcntl
import os
import pty
import shutil
import struct
import subprocess
import sys
import tempfile
import termios

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The stand-ins. apt-get and cmake write much to both streams, as the real
# ones do; cmake's build prints progress marks out of order, one inside a
# line, one past 100, bytes that are not UTF-8 and a line of 100 kB.
STAND_INS = {
    'dpkg-query': r'''#!/bin/sh
for p in $FAKE_MISSING; do [ "$p" = "$3" ] && exit 1; done
printf 'install ok installed'
''',
    'apt-get': r'''#!/bin/sh
echo "apt-get $*" >>"$FAKE_CALLS"
while [ "$1" = -o ]; do shift 2; done
i=0
while [ $i -lt 40 ]; do echo "apt's line $1 $i"; echo "apt's error line $1 $i" >&2; i=$((i + 1)); done
[ "$1" = install ] && echo "E: the last words of apt-get install" && exit "${FAKE_INSTALL_STATUS:-0}"
exit 0
''',
    'sudo': '#!/bin/sh\nexec "$@"\n',
    'nproc': '#!/bin/sh\necho 2\n',
    'cmake': r'''#!/bin/sh
echo "cmake $*" >>"$FAKE_CALLS"
if [ "$1" = --preset ]; then
  echo "-- The CXX compiler identification is GNU 12.2.0"
  echo "CMake Warning: a warning of the configure step" >&2
  mkdir -p build-release/app && cp "$FAKE_PROGRAM" build-release/app/velmora-inspector
  exit 0
fi
for p in 3 12 9 25 47 46; do echo "[ $p%] Building CXX object unit$p.o"; done
echo "unit.cpp: note: [ 60%] is not a mark here" >&2
printf '[ 51%%] \377\376 not UTF-8\n'
head -c 100000 /dev/zero | tr '\0' x; echo
echo "[ 78%] Linking CXX executable velmora-inspector"
if [ -n "${FAKE_BUILD_STATUS:-}" ]; then echo "unit.cpp:3:1: error: the compiler's last words" >&2; exit "$FAKE_BUILD_STATUS"; fi
echo "[999%] Built target velmora-inspector"
echo "[100%] Built target velmora-inspector"
''',
}
PROGRAM = r'''#!/bin/sh
printf 'caf\303\251 %s|' "$@"; printf '\r\n'
echo "the program's own error line" >&2
exit "${FAKE_PROGRAM_STATUS:-0}"
'''
ARGS = ['--name', 'a b', '--output', 'x.si']
PROGRAM_OUT = 'café --name|café a b|café --output|café x.si|\r\n'.encode()
PROGRAM_ERR = "the program's own error line\n"
BUILD = 'building the program on 2 cores'
PROGRESS = [f'{BUILD}… {p}%' for p in (10, 20, 40, 50, 70)]

failures = []


def check(what, cond, detail=''):
    if not cond:
        failures.append(what)
        print(f'FAIL: {what}')
        if detail:
            print('\n'.join('  | ' + line for line in detail.splitlines()[-40:]))


class Tree:
    """A copy of run.sh's scripts, with the stand-ins."""

    def __init__(self, tmp):
        self.src = os.path.join(tmp, 'src')
        self.bin = os.path.join(tmp, 'bin')
        self.calls = os.path.join(tmp, 'calls')
        self.log = os.path.join(self.src, 'build-release', 'run.log')
        os.makedirs(os.path.join(self.src, 'scripts'))
        for name in ('run.sh', 'deps.sh', 'steps.py'):
            shutil.copy(os.path.join(ROOT, 'scripts', name), os.path.join(self.src, 'scripts', name))
        os.mkdir(self.bin)
        for name, text in dict(STAND_INS, program=PROGRAM).items():
            path = os.path.join(self.bin, name)
            with open(path, 'w') as f:
                f.write(text)
            os.chmod(path, 0o755)

    def env(self, **extra):
        env = {'PATH': self.bin + ':' + os.environ['PATH'], 'HOME': os.environ.get('HOME', '/'),
               'LANG': 'C.UTF-8', 'FAKE_CALLS': self.calls, 'FAKE_PROGRAM': os.path.join(self.bin, 'program'),
               # (should this machine's own package manager be busy, a failure, not a wait)
               'VELMORA_APT_LOCK_TIMEOUT': '0'}
        env.update(extra)
        return env

    def fresh(self):
        shutil.rmtree(os.path.join(self.src, 'build-release'), ignore_errors=True)
        open(self.calls, 'w').close()

    def run(self, **extra):
        self.fresh()
        return subprocess.run(['bash', os.path.join(self.src, 'scripts', 'run.sh')] + ARGS,
                              env=self.env(**extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, timeout=120)

    def called(self):
        with open(self.calls) as f:
            return f.read()

    def logged(self):
        try:
            with open(self.log, 'rb') as f:
                return f.read().decode('utf-8', 'replace')
        except FileNotFoundError:
            return ''



def batch(tree):
    log = tree.log
    install = lambda n: f'installing {n} (log: {log})…'
    configure = f'configuring the release build (log: {log})…'
    # Each case: its name, the environment, the status, the lines said before
    # the program's, and whether the program ran.
    cases = [
        ('a fresh machine', dict(FAKE_MISSING='cmake g++', FAKE_PROGRAM_STATUS='3'), 3,
         [install('2 Debian packages'), configure, BUILD + '…'] + PROGRESS, True),
        ('one package missing', dict(FAKE_MISSING='python3'), 0,
         [install('1 Debian package'), configure, BUILD + '…'] + PROGRESS, True),
        ('nothing missing', dict(FAKE_MISSING=''), 0, [configure, BUILD + '…'] + PROGRESS, True),
        ('a failed install', dict(FAKE_MISSING='g++', FAKE_INSTALL_STATUS='100'), 100,
         [install('1 Debian package'), f'failed with status 100; the last lines of {log}:'], False),
        ('a failed build', dict(FAKE_MISSING='', FAKE_BUILD_STATUS='2'), 2,
         [configure, BUILD + '…'] + PROGRESS + [f'failed with status 2; the last lines of {log}:'], False),
    ]
    for name, env, status, said, ran in cases:
        r = tree.run(**env)
        err = r.stderr.decode('utf-8', 'replace')
        lines = err.splitlines()
        detail = err + '\n--- the log:\n' + tree.logged()
        check(f'{name}: status {r.returncode}, not {status}', r.returncode == status, detail)
        check(f'{name}: the lines said', lines[:len(said)] == said, detail)
        if ran:
            check(f'{name}: the program\'s output as it wrote it', r.stdout == PROGRAM_OUT, repr(r.stdout))
            check(f'{name}: nothing but the program\'s error after the steps',
                  lines[len(said):] == PROGRAM_ERR.splitlines(), detail)
        else:
            check(f'{name}: the program did not run', r.stdout == b'' and PROGRAM_ERR not in err, detail)
            tail = lines[len(said):]
            check(f'{name}: the end of the log, and where it is',
                  any(line.startswith('  | ') for line in tail) and tail[-1].startswith(f'(the whole output: {log};'),
                  detail)
            check(f'{name}: the log\'s lines cut short', max(map(len, tail)) <= 400, detail[:2000])
        logged = tree.logged()
        if env['FAKE_MISSING']:
            check(f'{name}: the log holds apt-get\'s whole output',
                  "apt's line install 39" in logged and "apt's error line update 0" in logged, detail)
        else:
            check(f'{name}: apt-get did not run', 'apt-get' not in tree.called(), tree.called())
        if ran:
            check(f'{name}: the log holds cmake\'s whole output',
                  'a warning of the configure step' in logged and '[ 47%] Building CXX object' in logged
                  and 'x' * 100000 in logged and '[100%] Built target' in logged, detail)

    # A failed step's log end is the step's own last words.
    r = tree.run(FAKE_MISSING='g++', FAKE_INSTALL_STATUS='100')
    check('a failed install shows apt-get\'s last line',
          b'  | E: the last words of apt-get install' in r.stderr, r.stderr.decode(errors='replace'))
    r = tree.run(FAKE_MISSING='', FAKE_BUILD_STATUS='2')
    check('a failed build shows the compiler\'s last line',
          b"  | unit.cpp:3:1: error: the compiler's last words" in r.stderr, r.stderr.decode(errors='replace'))

    # VERBOSE=1: all of it, as it comes; the program's output is still its own.
    r = tree.run(FAKE_MISSING='g++', VERBOSE='1', FAKE_PROGRAM_STATUS='5')
    err = r.stderr.decode('utf-8', 'replace')
    check('VERBOSE=1: every line of apt-get\'s and cmake\'s',
          "apt's line install 39" in err and "apt's error line update 39" in err and
          'a warning of the configure step' in err and '[ 47%] Building CXX object' in err, err)
    check('VERBOSE=1: the program\'s output and status', r.returncode == 5 and r.stdout == PROGRAM_OUT,
          f'status {r.returncode}, {r.stdout!r}')


def terminal(tree):
    """The build on a terminal 60 columns wide: each step one line, the
    progress rewritten in place on it."""
    tree.fresh()
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 24, 60, 0, 0))
    child = subprocess.Popen(['bash', os.path.join(tree.src, 'scripts', 'run.sh')] + ARGS,
                             env=tree.env(FAKE_MISSING=''), stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    said = b''
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:     # (the terminal's last writer is gone)
            break
        if not chunk:
            break
        said += chunk
    os.close(master)
    out = child.stdout.read()
    status = child.wait(timeout=120)
    text = said.decode('utf-8', 'replace').replace('\r\n', '\n')  # (the terminal's own newline)
    lines = text.split('\n')
    detail = repr(text)
    check(f'on a terminal: status {status} and the program\'s output', status == 0 and out == PROGRAM_OUT, detail)
    check('on a terminal: two lines for the steps, then the program\'s error',
          len(lines) == 4 and lines[2] == PROGRAM_ERR.strip() and lines[3] == '', detail)
    build = lines[1] if len(lines) > 1 else ''
    shown = [part.replace('\x1b[K', '') for part in build.split('\r') if part]
    check('on a terminal: the progress rewritten in place, then done',
          shown[:-1] == [BUILD + '…'] + [f'{BUILD}… {p}%' for p in (3, 12, 25, 47, 51, 78, 100)] and
          shown[-1].startswith(f'{BUILD}… done in ') and shown[-1].endswith(' s'), detail)
    widest = max(len(part.replace('\x1b[K', '')) for line in lines for part in line.split('\r'))
    check(f'on a terminal: no line wider than the terminal ({widest} columns)', widest < 60, detail)


def names_not_utf8(tmp):
    """A checkout whose path is not UTF-8: its steps run and are logged."""
    folder = os.path.join(os.fsencode(tmp), b'caf\xe9')
    os.mkdir(folder)
    log = os.path.join(folder, b'run.log')
    r = subprocess.run([sys.executable, os.path.join(ROOT, 'scripts', 'steps.py'), log, b'configuring ' + folder,
                        'sh', '-c', 'echo "[ 50%] $1"', '_', folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=60)
    with open(log, 'rb') as f:
        logged = f.read()
    check('a path that is not UTF-8: the step runs', r.returncode == 0 and r.stdout == b'', repr(r))
    check('a path that is not UTF-8: the log holds it as it is',
          logged.startswith(b'==> configuring ' + folder) and b'[ 50%] ' + folder + b'\n' in logged, repr(logged))


def ninja(tmp):
    """Ninja's marks, [DONE/TOTAL], as cmake's; [0/0] is none."""
    log = os.path.join(tmp, 'ninja.log')
    r = subprocess.run([sys.executable, os.path.join(ROOT, 'scripts', 'steps.py'), log, 'building',
                        'printf', r'[0/0] a\n[1/4] b\n[3/4] c\n[4/4] d\n'],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check('Ninja\'s progress', r.returncode == 0 and r.stderr.decode() == 'building…\nbuilding… 20%\nbuilding… 70%\n',
          repr(r))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        tree = Tree(tmp)
        batch(tree)
        terminal(tree)
        names_not_utf8(tmp)
        ninja(tmp)
    print(f'run.sh test: {"failed" if failures else "passed"}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
