"""The report of scripts/bench-fleet.sh: the median seconds of each kind of
run and the two ratios against their goals.

    bench_fleet_report.py HOSTS FIRST N STEADY... MINIMAL...

(N steady-state runs, then as many minimal ones.)
"""
import statistics, sys
hosts, first, n = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
steady = statistics.median(map(float, sys.argv[4:4 + n]))
minimal = statistics.median(map(float, sys.argv[4 + n:]))
print("fleet playbook, %d hosts (network namespaces over SSH, forks %d, pipelining), median of %d runs"
      % (hosts, hosts, n))
print("  minimal two-task playbook (inspect, fetch):  %6.2f s" % minimal)
print("  steady state (every file valid):             %6.2f s" % steady)
print("  first run (nothing installed, no file):      %6.2f s" % first)
for what, ratio, goal in (("steady state / minimal", steady / minimal, 1.5),
                          ("first run / minimal", first / minimal, 3.0)):
    print("  %-24s %5.2f   goal <= %.1f   %s" % (what, ratio, goal, "met" if ratio <= goal else "MISSED"))
