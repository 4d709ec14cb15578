#!/usr/bin/python3
"""In-process times of the shapemeasure module, printed as a Markdown table.

    bench/python_bench.py [--inputs build/bench/inputs] [--module build/bench/python] [--runs 3]

label_moments against scikit-image's regionprops_table computing the same columns (label, area,
centroid, orientation, axis_minor_length, axis_major_length), on the 8192 x 8192 Voronoi labels
of bench/run (labels16.tif, read with read_label_image) and on the coins sample
(skimage.data.coins() above its Otsu level, in the integer type skimage.measure.label gives);
box(..., 'diameter') and box(..., 'sil') on the vertices of the bench's MESH files, and against
Open3D's oriented box (OrientedBoundingBox.create_from_points, Debian's python3-open3d) on the
bumpy tori of torus_small.txt (200,000 points) and torus_large.txt (1,000,000 points). The inputs
come from bench/run (`bench/run --only labels16` makes them, or
build/bench/benchmarks/bench_inputs build/bench/inputs); the module from a Release build
(build/bench, as bench/run configures it).

Each call is timed with time.perf_counter around the call alone, its input already in memory: the
median of --runs runs after one untimed run, a slow one (over 10 s) timed once. Both sides run on
one thread. Open3D is timed in a child process of this script, once with OMP_NUM_THREADS=1 (its
Python module has no thread setting of its own; its parallel loops are OpenMP's) and once with
OpenMP's default, a thread per core; the box volumes of both sides are printed beside the times,
since Open3D's box (principal axes of the convex hull's vertices) is not the smallest. Before timing, the two sides of a comparison are checked to give the same table
(through the mapping in the README) within the rounding of the different summation orders.
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parent.parent


def timed(call, runs):
    """(seconds per call, timed runs): a call under 0.1 s is repeated within each run so that a
    run lasts about 0.1 s, beyond the clock's resolution."""
    start = time.perf_counter()
    call()
    first = time.perf_counter() - start
    if first > 10:
        return first, 1
    repeat = max(1, int(0.1 / max(first, 1e-6)))
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        for _ in range(repeat):
            call()
        times.append((time.perf_counter() - start) / repeat)
    return statistics.median(times), runs


def shown(seconds):
    return f"{seconds:.3f} s" if seconds >= 1 else f"{seconds * 1000:.2f} ms"


def regionprops_columns(labels):
    from skimage import measure
    return measure.regionprops_table(labels, properties=(
        "label", "area", "centroid", "orientation", "axis_minor_length", "axis_major_length"))


def check_same(moments, table):
    """The module's table against regionprops' through the README's mapping."""
    m = moments[moments["label"] != 0]  # regionprops has no region for the background
    assert np.array_equal(m["label"], table["label"]) and np.array_equal(m["count"], table["area"])
    assert np.allclose(m["x"], table["centroid-1"] + 0.5, rtol=1e-9, atol=1e-9)
    assert np.allclose(m["y"], table["centroid-0"] + 0.5, rtol=1e-9, atol=1e-9)
    for spread, length in (("minor_spread", "axis_minor_length"),
                           ("major_spread", "axis_major_length")):
        assert np.allclose(m[spread], np.sqrt(table[length] ** 2 / 4 + 1 / 3), rtol=1e-6)


def torus_points(path):
    """The vertices of a torus_*.txt file: its count line "V<TAB>F", then "x<TAB>y<TAB>z" lines."""
    return np.loadtxt(path, skiprows=1, dtype=np.float64, ndmin=2)


def open3d_child(path, runs):
    """Run as `python_bench.py --open3d-child FILE`: Open3D's oriented box of the torus in FILE
    timed in this process, with the thread count its environment set before open3d was loaded;
    prints {"seconds", "runs", "volume", "busy": processor time / wall time} as JSON."""
    import open3d
    points = torus_points(path)
    vectors = open3d.utility.Vector3dVector(points)  # Open3D's own copy, made once, not timed
    create = open3d.geometry.OrientedBoundingBox.create_from_points
    box = create(vectors)
    # The point cloud's get_oriented_bounding_box is this same call on the cloud's points.
    cloud_box = open3d.geometry.PointCloud(vectors).get_oriented_bounding_box()
    assert np.array_equal(np.asarray(box.extent), np.asarray(cloud_box.extent))
    seconds, timed_runs = timed(lambda: create(vectors), runs)
    # Processor time over wall time of one call: about the threads that did the work.
    wall, processor = time.perf_counter(), time.process_time()
    create(vectors)
    busy = (time.process_time() - processor) / (time.perf_counter() - wall)
    print(json.dumps({"seconds": seconds, "runs": timed_runs, "volume": box.volume(),
                      "busy": busy}))


def open3d_times(path, runs, threads):
    """Open3D's oriented box of the torus in path, timed in a child process with OMP_NUM_THREADS
    set to threads (None: OpenMP's default), or None where open3d cannot be imported."""
    environment = dict(os.environ)
    environment.pop("OMP_NUM_THREADS", None)
    if threads is not None:
        environment["OMP_NUM_THREADS"] = str(threads)
    done = subprocess.run([sys.executable, __file__, "--open3d-child", str(path), "--runs",
                           str(runs)], env=environment, capture_output=True, text=True)
    if done.returncode != 0:
        print(f"Open3D on {path.name} failed:\n{done.stderr}", file=sys.stderr)
        return None
    return json.loads(done.stdout.splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--inputs", default=ROOT / "build/bench/inputs", type=pathlib.Path)
    parser.add_argument("--module", default=ROOT / "build/bench/python", type=pathlib.Path)
    parser.add_argument("--runs", default=3, type=int)
    parser.add_argument("--open3d-child", type=pathlib.Path, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.open3d_child:
        return open3d_child(options.open3d_child, options.runs)
    sys.path.insert(0, str(options.module))
    import shapemeasure
    from skimage import data, filters, measure

    rows = []

    def compare(name, labels, pixels_text):
        moments = shapemeasure.label_moments(labels)
        check_same(moments, regionprops_columns(labels))
        ours, our_runs = timed(lambda: shapemeasure.label_moments(labels), options.runs)
        theirs, their_runs = timed(lambda: regionprops_columns(labels), options.runs)
        labels_count = int(np.count_nonzero(moments["label"]))
        rows.append(f"| {name} ({pixels_text}, {labels_count:,} labels, {labels.dtype}) "
                    f"| {shown(ours)} ({our_runs}) | {shown(theirs)} ({their_runs}) "
                    f"| {theirs / ours:.1f}x |")
        print(rows[-1], file=sys.stderr)

    voronoi_path = options.inputs / "labels16.tif"
    if voronoi_path.exists():
        voronoi = shapemeasure.read_label_image(voronoi_path)
        compare("Voronoi labels16.tif", voronoi, "8192 x 8192")
        del voronoi
    else:
        print(f"{voronoi_path} is missing: run bench/run --only labels16 first", file=sys.stderr)
    coins = data.coins()
    coin_labels = measure.label(coins > filters.threshold_otsu(coins))
    compare("coins", coin_labels, "303 x 384")

    box_rows = []
    for mesh in ("mesh_small.mesh", "mesh_large.mesh"):
        path = options.inputs / mesh
        if not path.exists():
            continue
        points = shapemeasure.read_mesh_points(path)
        for method in ("diameter", "sil"):
            seconds, runs = timed(lambda: shapemeasure.box(points, method), options.runs)
            box_rows.append(f"| box(..., '{method}') | {mesh}, {len(points):,} points "
                            f"| {shown(seconds)} ({runs}) |")
            print(box_rows[-1], file=sys.stderr)

    open3d_rows = []
    for torus in ("torus_small.txt", "torus_large.txt"):
        path = options.inputs / torus
        if not path.exists():
            continue
        points = torus_points(path)
        one = open3d_times(path, options.runs, 1)
        default = open3d_times(path, options.runs, None)
        for method in ("diameter", "sil"):
            box = shapemeasure.box(points, method)
            volume = float(np.prod(box.extents))
            seconds, runs = timed(lambda: shapemeasure.box(points, method), options.runs)
            row = (f"| box(..., '{method}') | {torus}, {len(points):,} points "
                   f"| {shown(seconds)} ({runs}) | {volume:.6g} |")
            if one:
                row += (f" {shown(one['seconds'])} ({one['runs']}) | {one['seconds'] / seconds:.1f}x "
                        f"| {one['volume']:.6g} ({one['volume'] / volume:.3f}x) |")
            if default:
                row += (f" {shown(default['seconds'])} (busy {default['busy']:.1f}) "
                        f"| {default['seconds'] / seconds:.1f}x |")
            open3d_rows.append(row)
            print(row, file=sys.stderr)

    print("| label_moments against regionprops_table | label_moments | regionprops_table "
          "| speed-up |")
    print("|---|---:|---:|---:|")
    print("\n".join(rows))
    if box_rows:
        print()
        print("| call | points | time |")
        print("|---|---|---:|")
        print("\n".join(box_rows))
    if open3d_rows:
        print()
        print("| box against Open3D's oriented box | points | box | box volume "
              "| Open3D, 1 thread | speed-up | Open3D volume (to box's) "
              "| Open3D, default threads (processor / wall time) | speed-up |")
        print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
        print("\n".join(open3d_rows))


if __name__ == "__main__":
    main()
