"""Threads measuring at once get what one thread gets alone: the module releases the GIL while it
reads and computes, and the code it runs shares no state between calls."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import shapemeasure
from support import EXAMPLES, same_result, write_label_tiff


def jobs():
    rng = np.random.default_rng(5)
    clouds = [rng.normal(size=(n, 3)) * [4.0, 2.0, 1.0] for n in (1, 2, 70, 300, 2000)]
    work = []
    for points in clouds:
        for method in ("lis", "sil", "lsi", "sli", "diameter"):
            work.append((shapemeasure.box, points, method, 2.0))
        for method in ("sl", "ls", "diameter"):
            work.append((shapemeasure.rectangle, points[:, :2], method, 0.5))
    mesh = EXAMPLES / "ellipsoid.mesh"
    work += [(lambda path, *_: (shapemeasure.read_mesh_points(path),), mesh, None, None),
             (lambda path, *_: shapemeasure.read_mesh(path), mesh, None, None)]
    return work


def test_parallel_measurements_equal_the_serial_ones():
    work = jobs() * 4
    serial = [call(points, method, step) for call, points, method, step in work]
    with ThreadPoolExecutor(max_workers=8) as pool:
        parallel = list(pool.map(lambda job: job[0](*job[1:]), work))
    assert all(same_result(a, b) for a, b in zip(serial, parallel))


def label_jobs(tmp_path):
    rng = np.random.default_rng(9)
    work = []
    for k, dtype in enumerate((np.uint8, np.uint16, np.uint32, np.int64)):
        labels = rng.integers(0, 6, size=(300, 200)).astype(dtype)
        labels[50:250, 40:160] = 7
        path = write_label_tiff(tmp_path / f"labels{k}.tif", labels.astype(np.uint64))
        work += [lambda a=labels: shapemeasure.label_moments(a, (0.1, 0.3)),
                 lambda a=labels: shapemeasure.label_hull(a, "1,7"),
                 lambda a=labels: shapemeasure.label_hulls(a),
                 lambda p=path: shapemeasure.read_label_image(p)]
    return work


def equal(a, b):
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(np.array_equal(a[k], b[k]) for k in a)
    return a.dtype == b.dtype and np.array_equal(a.view(np.uint8), b.view(np.uint8))


def test_parallel_label_measurements_equal_the_serial_ones(tmp_path):
    work = label_jobs(tmp_path) * 4
    serial = [call() for call in work]
    with ThreadPoolExecutor(max_workers=8) as pool:
        parallel = list(pool.map(lambda call: call(), work))
    assert all(equal(a, b) for a, b in zip(serial, parallel))
