"""Threads measuring at once get what one thread gets alone: the module releases the GIL while it
reads and computes, and the code it runs shares no state between calls."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import shapemeasure
from support import EXAMPLES, same_result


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
