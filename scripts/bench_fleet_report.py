"""The report of scripts/bench-fleet.sh: for each run of the matrix, the
median seconds of each kind of run, the time per host, the ratios and the
controller's peak memory; then the goals, each met or MISSED.

    bench_fleet_report.py RESULTS RUNS MACHINE MEMORY_HOW

RESULTS has a line for each playbook run: hosts, forks, strategy, kind
(first, steady, minimal, or baseline: one host, one fork), seconds, and the
controller's peak bytes (or -).
"""
import statistics
import sys

MIB = 1024.0 * 1024.0
# The goals.
STEADY_VS_MINIMAL = 1.5
FIRST_VS_MINIMAL = 3.0
FIRST_VS_STEADY = 1.5
SCALE = 1.05            # steady time per host, the most hosts against 10
LINEAR = 0.10           # the worst peak's distance from the fitted line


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


def main():
    path, runs, machine, memory_how = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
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
    print('machine: %s' % machine)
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


if __name__ == '__main__':
    main()
