#!/usr/bin/python3
"""Measures a list of files on a Dask cluster with the shapemeasure module, one task per file.

    measure_cluster.py [--scheduler tcp://host:8786 | --workers N] [--output FILE]
                       [--unit UX UY] [--method METHOD] [--step DEGREES] FILE...

Label images (*.tif, *.tiff) give one row per label, the columns of label_moments with the unit
lengths of --unit (default 1 1); meshes (*.mesh, *.ply, *.stl, *.obj) one row, the extents short,
intermediate and long of box(read_mesh_points(FILE), METHOD, DEGREES) (default method
'diameter', as meshaxes). The rows are gathered into one table in the order of the files given,
each led by its file name, and written tab-separated to --output (default: standard output).

With --scheduler the tasks go to that cluster, whose every worker must have the shapemeasure
module installed (`cmake --install`) and read the files at the paths given; otherwise a
LocalCluster of --workers processes (default: one per core) runs on this machine. Dask's progress
bar goes to standard error.

A file that cannot be measured does not stop the run: its message ("FILE: <message>", the text
the module raised) is collected, and after the table all of them are listed on standard error in
file order, and the script ends with status 1 (0 when every file was measured).
"""

import argparse
import contextlib
import os
import sys

import pandas as pd
from distributed import Client, LocalCluster, progress

IMAGE_SUFFIXES = (".tif", ".tiff")
MESH_SUFFIXES = (".mesh", ".ply", ".stl", ".obj")
MOMENT_COLUMNS = ["label", "count", "x", "y", "orientation", "minor_spread", "major_spread"]
BOX_COLUMNS = ["short", "intermediate", "long"]


def measure_file(path, unit, method, step):
    """Runs on a worker: (rows as a DataFrame, None) or (None, the file's message)."""
    import shapemeasure  # on the worker, which has its own installation

    try:
        suffix = os.path.splitext(path)[1].lower()
        if suffix in IMAGE_SUFFIXES:
            labels = shapemeasure.read_label_image(path)
            rows = pd.DataFrame(shapemeasure.label_moments(labels, unit))
            # Nullable integers keep 64-bit labels exact beside the meshes' rows, which have none.
            rows = rows.astype({"label": "UInt64", "count": "UInt64"})
        elif suffix in MESH_SUFFIXES:
            points = shapemeasure.read_mesh_points(path)
            box = shapemeasure.box(points, method, step)
            rows = pd.DataFrame([box.extents], columns=BOX_COLUMNS)
        else:
            return None, f"{path}: not a label image or a mesh by its name."
    except Exception as error:  # every failure of a file is reported with the others
        return None, f"{path}: {error}"
    rows.insert(0, "file", path)
    return rows, None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+", metavar="FILE")
    parser.add_argument("--scheduler", help="address of a running scheduler, tcp://host:8786")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="worker processes of the LocalCluster (without --scheduler)")
    parser.add_argument("--output", default="-", help="the table's file (default: stdout)")
    parser.add_argument("--unit", type=float, nargs=2, default=(1.0, 1.0),
                        metavar=("UX", "UY"), help="unit lengths of a pixel (default 1 1)")
    parser.add_argument("--method", default="diameter",
                        help="box method: lis, sil, lsi, sli or diameter (default)")
    parser.add_argument("--step", type=float, default=1.0,
                        help="angle step in degrees of the methods that search")
    options = parser.parse_args()

    with contextlib.ExitStack() as stack:
        if options.scheduler:
            client = stack.enter_context(Client(options.scheduler))
        else:
            cluster = stack.enter_context(LocalCluster(
                n_workers=options.workers, threads_per_worker=1, processes=True,
                dashboard_address=None))
            client = stack.enter_context(Client(cluster))
        futures = client.map(measure_file, options.files, unit=tuple(options.unit),
                             method=options.method, step=options.step, pure=False)
        # The bar writes to standard output, which may hold the table.
        with contextlib.redirect_stdout(sys.stderr):
            progress(futures)
            print(file=sys.stderr)
        results = client.gather(futures)

    tables = [rows for rows, _ in results if rows is not None]
    failures = [message for _, message in results if message is not None]
    columns = ["file", *MOMENT_COLUMNS, *BOX_COLUMNS]
    table = pd.concat(tables, ignore_index=True) if tables else pd.DataFrame()
    table = table.reindex(columns=[c for c in columns if c in table.columns] or ["file"])
    table.to_csv(sys.stdout if options.output == "-" else options.output, sep="\t", index=False)
    for message in failures:
        print(message, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
