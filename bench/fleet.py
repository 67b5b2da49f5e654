#!/usr/bin/python3
"""What the fleet playbook costs against Ansible's own floor: a playbook of
two tasks (run the inspector, fetch the file: bench/fleet_playbook.yml), on
the same hosts in the same run, over a matrix of host counts, forks and
strategies. The hosts are network namespaces of this machine, each with its
own sshd (tests/deploy/fleet_hosts.sh). For each run of the matrix it times
a first run (nothing installed, no file), then steady-state runs (every file
still valid, nothing to install) and the minimal playbook, taking turns, and
measures the controller's peak memory in each; the report prints the times
per host, the ratios and the goals, each met or MISSED.

    bench/fleet.py [BUILD_DIR]     (as root; BUILD_DIR: build-release)

The full matrix took 27 minutes here. Every run starts without SSH
connections, as a run of a real fleet does hours after the last one: the
ControlPersist masters of the run before are closed first.

The controller's memory is the peak of the ansible-playbook process tree
(its forks, and their ssh clients and ControlPersist masters), from a memory
cgroup of its own for each run, a child of this program's: cgroup v1's
memory.max_usage_in_bytes, or cgroup v2's memory.peak. It counts the page
cache the tree brings in (its output, the fetched files); files that an
earlier run read are cached already and count in none.

Each of Ansible's round trips runs root's login shell on the host, which
reads ~/.bashrc. The hosts share this machine's: one that does work (a
developer's pyenv set-up takes 0.75 s here) would be paid at every round
trip, on no real host. So each host sees an empty ~/.bashrc, bound over it
in the host's own mount namespace, which goes with the host.

The hosts share this machine's file system and package database, so the
package must not be installed when it starts; it is removed before each
first run and at the end. On the shared database one host installs the
package and the others find it installed once it is done, as hosts of a
real fleet install in parallel: the hosts' apt is bench/fleet_apt.sh,
which waits for the one install on a lock of its own.
"""
import argparse
import glob
import os
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLAYBOOK = os.path.join(ROOT, 'deploy', 'ansible', 'playbooks', 'collect.yml')
# velmora.inspector, from the checkout
COLLECTIONS = os.path.join(ROOT, 'deploy', 'collections')
MINIMAL = os.path.join(ROOT, 'bench', 'fleet_playbook.yml')
APT = os.path.join(ROOT, 'bench', 'fleet_apt.sh')
FLEET_HOSTS = os.path.join(ROOT, 'tests', 'deploy', 'fleet_hosts.sh')
PACKAGE = 'velmora-inspector'
DEFAULT_MATRIX = ('10/10/linear 50/50/linear 100/100/linear 200/200/linear '
                  '100/5/linear 100/20/linear 100/100/free')
MOST_HOSTS = 250        # one address block each, 10.213.I
# (other users of the machine can see that a long measurement runs)
RUNNING = '/tmp/fleet-bench-running'
# A key for measuring only, not the key of any real deployment.
KEY = 'BenchKey1234567'

ENVIRONMENT = '''environment:
  MATRIX="HOSTS/FORKS/STRATEGY ..."  the runs; by default the full one:
                 10, 50, 100 and 200 hosts with forks equal to the hosts,
                 and 100 hosts with forks 5 and 20 and with strategy free
  HOSTS="10 50"  instead of MATRIX: those host counts, forks equal, linear
  RUNS=1         steady-state and minimal runs of each (the median is kept)
  KEEP=DIR       keeps every run's output
  HOST_RC=keep   leaves root's ~/.bashrc to the hosts'''

MIB = 1024.0 * 1024.0
# The goals.
STEADY_VS_MINIMAL = 1.5
FIRST_VS_MINIMAL = 3.0
FIRST_VS_STEADY = 1.5
SCALE = 1.05            # steady time per host, the most hosts against 10
LINEAR = 0.10           # the worst peak's distance from the fitted line


class Interrupted(Exception):
    pass


def say(*words):
    print(*words, file=sys.stderr, flush=True)


def die(message, status=1):
    say(message)
    raise SystemExit(status)


def bash(script, *args, **kwargs):
    """A piece of shell that sources the project's shell libraries."""
    return subprocess.run(['bash', '-c', script] + list(args), check=False, **kwargs)


def parse_matrix(env):
    """The runs, [(hosts, forks, strategy)], from MATRIX or HOSTS."""
    if env.get('MATRIX'):
        entries = env['MATRIX'].split()
    elif env.get('HOSTS'):
        entries = ['%s/%s/linear' % (h, h) for h in env['HOSTS'].split()]
    else:
        entries = DEFAULT_MATRIX.split()
    matrix = []
    for entry in entries:
        m = re.fullmatch(r'([1-9][0-9]*)/([1-9][0-9]*)/(linear|free)', entry)
        if not m:
            die("MATRIX: '%s' is not HOSTS/FORKS/STRATEGY (strategy linear or free)" % entry, 2)
        if int(m.group(1)) > MOST_HOSTS:
            die('MATRIX: at most %d hosts (one address block each)' % MOST_HOSTS, 2)
        matrix.append((int(m.group(1)), int(m.group(2)), m.group(3)))
    return matrix


def parse_runs(env):
    runs = env.get('RUNS', '1')
    if not re.fullmatch(r'[1-9][0-9]*', runs):
        die('RUNS must be a positive number', 2)
    return int(runs)


def installed():
    done = subprocess.run(['dpkg-query', '-W', '-f=${Status}', PACKAGE], capture_output=True, text=True,
                          check=False)
    return 'ok installed' in done.stdout


def uninstall():
    if installed():
        subprocess.run(['timeout', '300', 'apt-get', 'remove', '-y', '-qq', PACKAGE],
                       env=dict(os.environ, DEBIAN_FRONTEND='noninteractive'),
                       stdout=subprocess.DEVNULL, check=True)


def build_program(build):
    if os.access(os.path.join(build, 'app', PACKAGE), os.X_OK):
        return
    say('building %s...' % build)
    subprocess.run(['cmake', '-S', ROOT, '-B', build, '-DCMAKE_BUILD_TYPE=Release', '-DVELMORA_BUILD_TESTS=OFF',
                    '-DVELMORA_BUILD_BENCHMARKS=OFF'], stdout=subprocess.DEVNULL, check=True)
    subprocess.run(['cmake', '--build', build, '-j2'], stdout=subprocess.DEVNULL, check=True)


def sysctl(name):
    with open('/proc/sys/' + name.replace('.', '/'), encoding='ascii') as f:
        return int(f.read().split()[0])


def read_text(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def own_cgroup(controller):
    """This process's cgroup path in the v1 hierarchy of controller, or in
    the v2 one where controller is ''; '' where it has none."""
    pattern = r'[0-9]+:%s:(.*)' % re.escape(controller) if controller else r'0::(.*)'
    for line in read_text('/proc/self/cgroup').splitlines():
        m = re.fullmatch(pattern, line)
        if m:
            return m.group(1)
    return ''


def meminfo_kib(field):
    m = re.search(r'^%s: *([0-9]+) kB' % field, read_text('/proc/meminfo'), re.M)
    return int(m.group(1))


def check_limits(max_hosts, max_forks):
    """The limits that many hosts need, checked before anything starts.
    (What each host takes, measured here: one neighbour entry; a network and
    a mount namespace; on the controller a ControlPersist master and, while
    its task runs, a fork and its ssh client, and on the host an sshd and a
    session; the main process's open files stay near 30 whatever the
    forks.)"""
    short = []

    def need(what, have, want, how):
        if have < want:
            say('raise %s from %d to at least %d (%s)' % (what, have, want, how))
            short.append(what)
        else:
            say('limit %s: %d, enough (the run needs %d)' % (what, have, want))

    neighbours = len(subprocess.run(['ip', '-4', 'neigh', 'show'], capture_output=True, text=True,
                                    check=True).stdout.splitlines())
    for t in ('gc_thresh2', 'gc_thresh3'):
        # Past gc_thresh3 the kernel refuses new entries and a host cannot be
        # reached; past gc_thresh2 it collects fresh ones every few seconds.
        name = 'net.ipv4.neigh.default.' + t
        need(name, sysctl(name), neighbours + max_hosts + 64,
             'sysctl -w %s=N: one entry a host, %d here already' % (name, neighbours))
    for t in ('net', 'mnt'):
        name = 'user.max_%s_namespaces' % t
        need(name, sysctl(name), max_hosts + 16, 'sysctl -w %s=N: one a host' % name)
    processes = len(glob.glob('/proc/[0-9]*'))
    need('kernel.pid_max', sysctl('kernel.pid_max'), processes + 8 * max_hosts + 256,
         'sysctl -w kernel.pid_max=N: about 6 processes a host while a task runs')
    for pids in ('/sys/fs/cgroup/pids%s/pids.max' % own_cgroup('pids'),
                 '/sys/fs/cgroup%s/pids.max' % own_cgroup('')):
        try:
            limit = read_text(pids).strip()
        except OSError:
            continue
        if limit != 'max':
            need(pids, int(limit), 8 * max_hosts + 256, "the process limit of this program's cgroup")
    # Memory: about 75 MiB for the controller alone and up to 17 MiB a fork
    # in a first run, while each fork holds the package it sends; each host's
    # sshd and session take a few MiB.
    need('MemAvailable (MiB)', meminfo_kib('MemAvailable') // 1024, 100 + 20 * max_forks + 4 * max_hosts,
         'free memory: stop what else runs')
    # The main process's open files stay near 30, an ssh client's near 10:
    # the soft limit is raised to the hard one for this run only, which is
    # all that a process limit is.
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    say('the open files limit is the hard one, %d, for this run only' % hard)
    need('the open files limit (ulimit -n)', hard, 256, 'the hard limit, limits.conf or LimitNOFILE')
    if short:
        die('fleet.py: %d hosts need the limits above raised first' % max_hosts)


def memory_cgroup():
    """(a folder under this process's memory cgroup for the runs' own, and
    how it measures) or ('', '') where there is none to make."""
    v1 = '/sys/fs/cgroup/memory' + own_cgroup('memory')
    v2 = '/sys/fs/cgroup/unified' if os.path.isdir('/sys/fs/cgroup/unified') else '/sys/fs/cgroup'
    v2 += own_cgroup('')
    name = 'velmora-bench-fleet-%d' % os.getpid()
    if os.path.isfile(os.path.join(v1, 'memory.max_usage_in_bytes')):
        try:
            os.mkdir(os.path.join(v1, name))
            return os.path.join(v1, name), 'cgroup v1 memory.max_usage_in_bytes'
        except OSError:
            pass
    try:
        controllers = read_text(os.path.join(v2, 'cgroup.subtree_control')).split()
    except OSError:
        controllers = []
    if 'memory' in controllers:
        try:
            os.mkdir(os.path.join(v2, name))
        except OSError:
            return '', ''
        if os.path.isfile(os.path.join(v2, name, 'memory.peak')):
            return os.path.join(v2, name), 'cgroup v2 memory.peak'
        os.rmdir(os.path.join(v2, name))
    return '', ''


class Hosts:
    """The namespace hosts, started by fleet_hosts.sh in a shell of their
    own, which stops them once its standard input closes."""
    SCRIPT = ('set -euo pipefail; . "$0"; trap "set +e; fleet_hosts_stop" EXIT; '
              'fleet_hosts_start "$@"; echo started; read -r _ || true')

    def __init__(self):
        self.shell = None

    def start(self, tmp, count, setup, arg):
        # (a session of its own: the terminal's ^C reaches this program,
        # which stops the hosts in order)
        self.shell = subprocess.Popen(['bash', '-c', self.SCRIPT, FLEET_HOSTS, tmp, str(count), setup, arg],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                      start_new_session=True)
        for line in self.shell.stdout:
            if line.strip() == 'started':
                return
        die('the hosts did not start')

    def stop(self):
        if self.shell is not None:
            self.shell.stdin.close()
            self.shell.wait()
            self.shell = None


def inventory(path, count, tmp):
    """An inventory of the first count hosts."""
    lines = ['[linux]']
    lines += ['host-%02d ansible_host=10.213.%d.2 ansible_port=%d' % (i, i, 2200 + i) for i in range(1, count + 1)]
    done = bash('. "$0"; fleet_hosts_inventory_vars "$1"', FLEET_HOSTS, tmp, capture_output=True, text=True)
    if done.returncode != 0:
        die('fleet_hosts_inventory_vars failed: %s' % done.stderr.strip())
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n' + done.stdout)
        f.write('velmora_remote_dir=%s/hosts/{{ inventory_hostname }}\n' % tmp)


def close_connections(tmp):
    """Closes the ControlPersist masters that the last run left."""
    for socket in glob.glob(os.path.join(tmp, 'cp', '*')):
        if os.path.exists(socket):
            subprocess.run(['ssh', '-o', 'ControlPath=' + socket, '-O', 'exit', 'velmora-bench-host'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def run_failed(output, why):
    """The end of a run's output, and why it failed."""
    lines = read_text(output).splitlines()
    say('\n'.join(lines[-80:]))
    die(why)


def empty_cgroup(cg):
    """Kills what is left in the cgroup (the run's ssh clients) and removes it."""
    for _ in range(50):
        try:
            pids = [int(p) for p in read_text(os.path.join(cg, 'cgroup.procs')).split()]
        except OSError:
            break
        if not pids:
            break
        for pid in pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        time.sleep(0.1)
    try:
        os.rmdir(cg)
    except OSError:
        pass


class Bench:
    def __init__(self, tmp, build, memory_parent):
        self.tmp, self.build, self.memory_parent = tmp, build, memory_parent
        self.deb = ''
        # (the hosts are this machine, and take the .deb of its kind)
        self.deb_kind = 'velmora_deb_arm64' if os.uname().machine == 'aarch64' else 'velmora_deb'
        self.results = os.path.join(tmp, 'results.tsv')
        # (where the hosts' apt counts the installs it was asked for)
        self.installs = os.path.join(tmp, 'host-sbin', 'installs')

    def package(self):
        say('packaging %s...' % self.build)
        log = os.path.join(self.tmp, 'cpack.log')
        with open(log, 'w', encoding='utf-8') as out:
            done = subprocess.run(['cpack', '-G', 'DEB', '-B', os.path.join(self.tmp, 'package')], cwd=self.build,
                                  stdout=out, stderr=subprocess.STDOUT, check=False)
        if done.returncode != 0:
            die(read_text(log))
        debs = glob.glob(os.path.join(self.tmp, 'package', PACKAGE + '_*.deb'))
        if len(debs) != 1:
            die('cpack made %d packages named %s_*.deb' % (len(debs), PACKAGE))
        self.deb = debs[0]

    def timed(self, name, hosts, forks, strategy, playbook):
        """One run, and its line of results.tsv (seconds, then the
        controller's peak bytes or -)."""
        tmp = self.tmp
        close_connections(tmp)
        cg = ''
        if self.memory_parent:
            cg = os.path.join(self.memory_parent, name)
            os.mkdir(cg)

        def join_cgroup():
            # (the child joins the cgroup, then becomes ansible-playbook)
            if cg:
                with open(os.path.join(cg, 'cgroup.procs'), 'w', encoding='ascii') as f:
                    f.write(str(os.getpid()))

        output = os.path.join(tmp, name + '.out')
        command = ['ansible-playbook', '-i', os.path.join(tmp, 'inventory-%d.ini' % hosts), playbook,
                   '-e', 'fleet_dir=%s/fleet' % tmp, '-e', 'velmora_fleet_dir=%s/fleet' % tmp,
                   '-e', 'velmora_deb=' + self.deb, '-e', '%s=%s' % (self.deb_kind, self.deb),
                   '-e', 'minimal_dir=%s/minimal' % tmp,
                   '-e', 'velmora_controller_program=%s/app/%s' % (self.build, PACKAGE)]
        env = dict(os.environ, ANSIBLE_FORKS=str(forks), ANSIBLE_STRATEGY=strategy)
        with open(output, 'w', encoding='utf-8') as out:
            start = time.monotonic()
            # (a process group of its own, which is killed where this
            # program is stopped during the run)
            child = subprocess.Popen(command, cwd=tmp, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                     stderr=subprocess.STDOUT, preexec_fn=join_cgroup, start_new_session=True)
            try:
                status = child.wait()
            finally:
                if child.returncode is None:
                    try:
                        os.killpg(child.pid, signal.SIGTERM)
                    except ProcessLookupError:
                        pass
                    child.wait()
            end = time.monotonic()
        peak = '-'
        if cg:
            for what in ('memory.max_usage_in_bytes', 'memory.peak'):
                try:
                    peak = read_text(os.path.join(cg, what)).strip()
                    break
                except OSError:
                    continue
            close_connections(tmp)
            empty_cgroup(cg)
        if status != 0:
            run_failed(output, 'the %s run failed' % name)
        # Every host must have come through.
        if re.search(r' (failed|unreachable)=[1-9]', read_text(output)):
            run_failed(output, 'a host failed in the %s run' % name)
        with open(self.results, 'a', encoding='utf-8') as f:
            f.write('%d\t%d\t%s\t%s\t%.3f\t%s\n' % (hosts, forks, strategy, name.split('-')[0], end - start, peak))

    def fresh(self):
        """Before a first run: nothing installed, no file on a host or the
        controller."""
        uninstall()
        open(self.installs, 'w', encoding='ascii').close()
        for d in ('hosts', 'fleet', 'minimal'):
            shutil.rmtree(os.path.join(self.tmp, d), ignore_errors=True)
        os.mkdir(os.path.join(self.tmp, 'minimal'))

    def matrix(self, matrix, runs):
        open(self.results, 'w', encoding='utf-8').close()
        for n, (hosts, forks, strategy) in enumerate(matrix, 1):
            path = os.path.join(self.tmp, 'inventory-%d.ini' % hosts)
            if not os.path.exists(path):
                inventory(path, hosts, self.tmp)
            what = '%d hosts, forks %d, strategy %s' % (hosts, forks, strategy)
            say('%s: first run (nothing installed)...' % what)
            self.fresh()
            self.timed('first-%d' % n, hosts, forks, strategy, PLAYBOOK)
            asked = len(read_text(self.installs).splitlines())
            if asked != hosts:
                die('%d of the %d hosts installed through %s' % (asked, hosts, APT))
            for r in range(1, runs + 1):
                say('%s: steady-state and minimal runs, %d of %d...' % (what, r, runs))
                name = 'steady-%d-%d' % (n, r)
                self.timed(name, hosts, forks, strategy, PLAYBOOK)
                output = os.path.join(self.tmp, name + '.out')
                if re.search(r' changed=[1-9]', read_text(output)):
                    run_failed(output, 'the steady-state run changed something')
                self.timed('minimal-%d-%d' % (n, r), hosts, forks, strategy, MINIMAL)
        # The controller's own size, for its figure per fork: a steady-state
        # run of one host with one fork.
        if self.memory_parent:
            say('the controller alone: one host, one fork...')
            inventory(os.path.join(self.tmp, 'inventory-1.ini'), 1, self.tmp)
            self.timed('baseline-0', 1, 1, 'linear', PLAYBOOK)


def machine():
    models = sorted(set(re.findall(r'^model name\s*: (.*)$', read_text('/proc/cpuinfo'), re.M)))
    version = subprocess.run(['ansible-playbook', '--version'], capture_output=True, text=True,
                             check=False).stdout.splitlines()
    return '%d processors (%s), %d GiB, Linux %s, %s' % (
        len(os.sched_getaffinity(0)), models[0] if models else '', meminfo_kib('MemTotal') // 1024 // 1024,
        os.uname().release, version[0] if version else 'ansible-playbook (no version)')


def verdict(value, goal):
    return 'met' if value <= goal else 'MISSED'


def fit(points):
    """Least squares of y = a + b x; (a, b, worst |y - line| / y)."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    b = sum((x - mx) * (y - my) for x, y in points) / sxx
    a = my - b * mx
    return a, b, max(abs(y - (a + b * x)) / y for x, y in points)


def report(path, runs, machine_said, memory_how):
    """For each run of the matrix, the median seconds of each kind of run,
    the time per host, the ratios and the controller's peak memory; then the
    goals. path has a line for each playbook run: hosts, forks, strategy,
    kind (first, steady, minimal, or baseline: one host, one fork), seconds,
    and the controller's peak bytes (or -)."""
    times, peaks, order = {}, {}, []
    with open(path, encoding='utf-8') as f:
        for line in f:
            hosts, forks, strategy, kind, seconds, peak = line.split()
            run = (int(hosts), int(forks), strategy)
            if kind != 'baseline' and run not in order:
                order.append(run)
            times.setdefault((run, kind), []).append(float(seconds))
            if peak != '-':
                peaks.setdefault((run, kind), []).append(int(peak) / MIB)
    baseline = peaks.get(((1, 1, 'linear'), 'baseline'))
    base = max(baseline) if baseline else None

    print('fleet playbook over SSH to network-namespace hosts (pipelining, every run on new connections);')
    print('median of %d steady-state and minimal run%s each' % (runs, '' if runs == 1 else 's'))
    print('machine: %s' % machine_said)
    print('controller memory: the ansible-playbook tree, %s%s' % (
        memory_how, '; alone (one host, one fork) %.0f MiB' % base if base else ''))
    print()
    print('hosts forks strategy | seconds: minimal  steady   first | per host: steady  first '
          '| steady/min first/min first/steady | peak MiB: steady first, per fork')
    rows = {}
    for run in order:
        hosts, forks, strategy = run
        minimal = statistics.median(times[run, 'minimal'])
        steady = statistics.median(times[run, 'steady'])
        first = times[run, 'first'][0]
        rows[run] = (minimal, steady, first)
        memory = ''
        if (run, 'steady') in peaks:
            steady_peak = max(peaks[run, 'steady'])
            first_peak = max(peaks[run, 'first'])
            memory = '%6.0f %5.0f' % (steady_peak, first_peak)
            if base is not None:
                memory += ', %5.2f' % ((steady_peak - base) / forks)
        print('%5d %5d %-8s |         %7.1f %7.1f %7.1f |           %5.2f %6.2f '
              '|   %5.2f     %5.2f     %5.2f    | %s'
              % (hosts, forks, strategy, minimal, steady, first, steady / hosts, first / hosts,
                 steady / minimal, first / minimal, first / steady, memory))
    print('(per fork: the steady-state peak less the controller alone, over the forks)')

    print()
    print('goals:')
    for run in order:
        minimal, steady, first = rows[run]
        name = '%d hosts, forks %d, %s' % run
        for what, ratio, goal in (('steady state / minimal', steady / minimal, STEADY_VS_MINIMAL),
                                  ('first run / minimal', first / minimal, FIRST_VS_MINIMAL),
                                  ('first run / steady state', first / steady, FIRST_VS_STEADY)):
            print('  %-28s %-26s %5.2f   goal <= %.2f   %s' % (name, what, ratio, goal, verdict(ratio, goal)))

    scaling = sorted(run for run in order if run[0] == run[1] and run[2] == 'linear')
    if len(scaling) >= 2 and scaling[0][0] == 10:
        low, high = scaling[0], scaling[-1]
        ratio = (rows[high][1] / high[0]) / (rows[low][1] / low[0])
        print('  steady time per host, %d hosts / 10 hosts (forks = hosts)%s %5.2f   goal <= %.2f   %s'
              % (high[0], ' ' * 10, ratio, SCALE, verdict(ratio, SCALE)))
    else:
        print('  steady time per host against 10 hosts: not measured (needs 10 hosts and more, forks = hosts)')

    # Memory against forks, for each kind of run: over the runs of one host
    # count where there are three fork counts or more (the forks alone),
    # else over those with forks = hosts (forks and hosts together).
    for kind in ('first', 'steady'):
        kind_peaks = {run: max(peaks[run, kind]) for run in order if (run, kind) in peaks}
        groups = {}
        for run in kind_peaks:
            if run[2] == 'linear':
                groups.setdefault(run[0], set()).add(run[1])
        same_hosts = [h for h, forks in sorted(groups.items()) if len(forks) >= 3]
        if same_hosts:
            hosts = same_hosts[-1]
            points = sorted((run[1], p) for run, p in kind_peaks.items() if run[0] == hosts and run[2] == 'linear')
            what = '%d hosts, forks %s' % (hosts, ', '.join(str(x) for x, _ in points))
        else:
            points = sorted((run[1], p) for run, p in kind_peaks.items() if run[0] == run[1] and run[2] == 'linear')
            what = 'forks = hosts, %s' % ', '.join(str(x) for x, _ in points)
        name = 'first runs' if kind == 'first' else 'steady state'
        if len(points) < 3:
            print('  controller memory against forks, %s: not measured (needs three fork counts)' % name)
            continue
        a, b, worst = fit(points)
        print('  controller memory, %s (%s): %.0f MiB + %.2f MiB a fork' % (name, what, a, b))
        print('  %-57s %5.2f   goal <= %.2f   %s' % ('    linear in the forks: the worst run off that line',
                                                     worst, LINEAR, verdict(worst, LINEAR)))


def interrupt(signum, frame):
    raise Interrupted()


def arguments():
    summary = __doc__.split('\n\n')[0]
    parser = argparse.ArgumentParser(prog='bench/fleet.py', description=summary, epilog=ENVIRONMENT,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('build', nargs='?', default=os.path.join(ROOT, 'build-release'), metavar='BUILD_DIR',
                        help='the release tree to package (made where it has no program; default build-release)')
    return parser.parse_args()


def main():
    build = os.path.abspath(arguments().build)
    env = os.environ
    matrix = parse_matrix(env)
    runs = parse_runs(env)
    max_hosts = max(h for h, _, _ in matrix)
    max_forks = max(f for _, f, _ in matrix)

    done = bash('. "$0/scripts/deps.sh"; velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_FLEET_BENCH_PACKAGES',
                ROOT)
    if done.returncode != 0:
        die('the packages the benchmark needs could not be installed')
    if os.geteuid() != 0:
        die('fleet.py needs root (network namespaces, sshd, installing the package)')
    if installed():
        die('%s is installed here; the first run needs a machine without it (apt remove %s)' % (PACKAGE, PACKAGE))
    build_program(build)
    if bash('. "$0"; fleet_hosts_possible', FLEET_HOSTS).returncode != 0:
        die('network namespaces are not available here')
    check_limits(max_hosts, max_forks)

    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, interrupt)
    hosts = Hosts()
    memory_parent, memory_how, tmp = '', '', ''
    marked = False
    status = 0
    try:
        memory_parent, memory_how = memory_cgroup()
        if not memory_how:
            say('no memory cgroup to measure the controller in: its memory is not measured')
        tmp = tempfile.mkdtemp(prefix='velmora-bench-fleet.', dir='/tmp')
        if max_hosts >= 100 and not os.path.lexists(RUNNING):
            os.close(os.open(RUNNING, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644))
            marked = True
        bench = Bench(tmp, build, memory_parent)
        bench.package()

        # Each host's setup, in its own mount namespace ($1 is tmp): its
        # apt, and an empty ~/.bashrc.
        sbin = os.path.join(tmp, 'host-sbin')
        os.mkdir(sbin)
        shutil.copyfile(APT, os.path.join(sbin, 'apt'))
        os.chmod(os.path.join(sbin, 'apt'), 0o755)
        open(os.path.join(sbin, 'install.lock'), 'w', encoding='ascii').close()
        setup = 'set -e\nmount --bind "$1/host-sbin" /usr/local/sbin'
        if env.get('HOST_RC') != 'keep':
            open(os.path.join(tmp, 'empty-rc'), 'w', encoding='ascii').close()
            setup += ('\nrc="$(getent passwd root | cut -d: -f6)/.bashrc"'
                      '\nif [ -f "$rc" ]; then mount --bind "$1/empty-rc" "$rc"; fi')
        say('starting %d hosts...' % max_hosts)
        hosts.start(tmp, max_hosts, setup, tmp)

        os.environ.update(ANSIBLE_HOME=tmp + '/ansible-home', ANSIBLE_LOCAL_TEMP=tmp + '/ansible-local',
                          ANSIBLE_REMOTE_TEMP=tmp + '/ansible-remote', ANSIBLE_SSH_CONTROL_PATH_DIR=tmp + '/cp',
                          ANSIBLE_RETRY_FILES_ENABLED='false', ANSIBLE_NOCOLOR='1', ANSIBLE_HOST_KEY_CHECKING='true',
                          ANSIBLE_LOCALHOST_WARNING='false', ANSIBLE_PIPELINING='1',
                          ANSIBLE_CONFIG=tmp + '/ansible.cfg', ANSIBLE_COLLECTIONS_PATH=COLLECTIONS,
                          HARDWARE_SEAL_KEY=KEY)
        open(os.path.join(tmp, 'ansible.cfg'), 'w', encoding='ascii').close()

        bench.matrix(matrix, runs)
        report(bench.results, runs, machine(), memory_how or 'not measured')
    except Interrupted:
        status = 130
    except SystemExit as e:
        status = e.code if isinstance(e.code, int) else 1
    except subprocess.CalledProcessError as e:
        say('%s exited with %s' % (' '.join(e.cmd), e.returncode))
        status = 1
    finally:
        # (a second signal waits for the clean-up)
        for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(s, lambda signum, frame: None)
        cleanup(tmp, hosts, memory_parent, marked)
    return status


def cleanup(tmp, hosts, memory_parent, marked):
    keep = os.environ.get('KEEP')
    if tmp and keep:
        os.makedirs(keep, exist_ok=True)
        for path in glob.glob(os.path.join(tmp, '*.out')) + glob.glob(os.path.join(tmp, 'results.tsv')):
            shutil.copy(path, keep)
    if tmp:
        close_connections(tmp)
    hosts.stop()
    if memory_parent:
        for cg in glob.glob(os.path.join(memory_parent, '*', '')):
            empty_cgroup(cg)
        empty_cgroup(memory_parent)
    try:
        uninstall()
    except subprocess.CalledProcessError:
        say('%s could not be removed: apt remove %s' % (PACKAGE, PACKAGE))
    if tmp:
        shutil.rmtree(tmp, ignore_errors=True)
    if marked:
        try:
            os.unlink(RUNNING)
        except FileNotFoundError:
            pass


if __name__ == '__main__':
    sys.exit(main())
