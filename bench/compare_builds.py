#!/usr/bin/env python3
"""Processor time of the programs of two builds on the bench inputs, the two taking turns.

    bench/compare_builds.py OLD_BUILD NEW_BUILD INPUTS [--runs N] [--only TEXT]

OLD_BUILD and NEW_BUILD hold bin/ with the programs (for example build/bench of two
checkouts, made by bench/run); INPUTS is the folder bench_inputs wrote. Each row runs the old and
the new program alternately, N times each (default 7), with standard output to a file that is
compared byte for byte between the two, and prints the median processor time (user + system, from
wait4) of each and their ratio as a Markdown table. Processor time, not wall time: the machine may
be shared, and alternating runs see the same state of it.
"""
import os
import statistics
import sys
import tempfile

ROWS = [
    ("meshaxes_lis", ["torus_large.txt"]),
    ("meshaxes_sil", ["torus_large.txt"]),
    ("meshaxes_sil", ["sphere.txt"]),
    ("meshaxes_lsi", ["torus_mid.txt", "0.25"]),
    ("meshaxes", ["torus_large.txt"]),
    ("contouraxes_sl", ["outline_large.txt"]),
    ("contouraxes_ls", ["ellipse.txt", "0.1"]),
    ("contouraxes", ["outline_large.txt"]),
    ("meshtext", ["mesh_large.mesh"]),
    ("meshpoints", ["scan.ply"]),
    ("labelmoments", ["labels16.tif", "0.5", "0.5"]),
    ("labelmoments", ["labels32_many.tif", "1", "1"]),
    ("labelmoments", ["labels32_fewer.tif", "1", "1"]),
    ("labelmoments", ["labels32_spread.tif", "1", "1"]),
    ("labelmoments", ["labels32_colliding.tif", "1", "1"]),
    ("labelmoments", ["labels8.tif", "1", "1"]),
    ("labelhull", ["labels16_deflate.tif", "1-1000"]),
]


def run(program, args, out_path):
    """Runs the program with its output in out_path; returns its processor time in seconds."""
    pid = os.fork()
    if pid == 0:
        fd = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(fd, 1)
        null = os.open(os.devnull, os.O_RDWR)
        os.dup2(null, 0)
        os.dup2(null, 2)
        try:
            os.execv(program, [program] + args)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    if not os.WIFEXITED(status):
        sys.exit(f"{program} ended by a signal")
    return usage.ru_utime + usage.ru_stime


def main():
    argv = sys.argv[1:]
    runs, only = 7, ""
    if "--runs" in argv:
        i = argv.index("--runs")
        runs = int(argv[i + 1])
        del argv[i:i + 2]
    if "--only" in argv:
        i = argv.index("--only")
        only = argv[i + 1]
        del argv[i:i + 2]
    if len(argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    old, new, inputs = argv
    print(f"| program | arguments | old (s) | new (s) | new / old | same output |")
    print("|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as scratch:
        for name, args in ROWS:
            if only not in name + " " + " ".join(args):
                continue
            paths = [os.path.join(inputs, a) if os.path.exists(os.path.join(inputs, a)) else a
                     for a in args]
            outs = [os.path.join(scratch, "old"), os.path.join(scratch, "new")]
            builds = [os.path.join(old, "bin", name), os.path.join(new, "bin", name)]
            times = [[], []]
            for k in range(runs + 1):  # the first pair warms the page cache and is not counted
                for side in (k % 2, 1 - k % 2):
                    t = run(builds[side], paths, outs[side])
                    if k:
                        times[side].append(t)
            with open(outs[0], "rb") as a, open(outs[1], "rb") as b:
                same = a.read() == b.read()
            medians = [statistics.median(t) for t in times]
            print(f"| `{name}` | {' '.join(args)} | {medians[0]:.3f} | {medians[1]:.3f} | "
                  f"{medians[1] / medians[0]:.3f} | {'yes' if same else 'NO'} |", flush=True)


if __name__ == "__main__":
    main()
