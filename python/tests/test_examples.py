"""The Python examples run end to end, into a temporary directory, with the module of this build:
their tables hold the module's values, their failures are reported per file."""

import subprocess
import sys

import numpy as np
import pandas as pd

import shapemeasure
from support import EXAMPLES, write_label_tiff

SCRIPTS = EXAMPLES / "python"
FIELDS = ["label", "count", "x", "y", "orientation", "minor_spread", "major_spread"]


def run_script(name, *args, cwd):
    done = subprocess.run([sys.executable, str(SCRIPTS / name), *map(str, args)], cwd=cwd,
                          capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


def read_table(path, sep="\t"):
    return pd.read_csv(path, sep=sep, float_precision="round_trip", dtype={"file": str})


def test_measure_coins_writes_the_table_and_the_picture(tmp_path):
    status, _, err = run_script("measure_coins.py", "--table", "coins.csv", "--picture", "c.png",
                                cwd=tmp_path)
    assert status == 0, err
    table = read_table(tmp_path / "coins.csv", sep=",")
    assert list(table.columns) == FIELDS
    assert len(table) == 24 and table["label"].tolist() == list(range(1, 25))
    assert table["count"].min() > 1000  # coins, not specks
    picture = (tmp_path / "c.png").read_bytes()
    assert picture.startswith(b"\x89PNG\r\n\x1a\n")
    width, height = int.from_bytes(picture[16:20], "big"), int.from_bytes(picture[20:24], "big")
    assert (width, height) == (768, 606)


def test_measure_cluster_gathers_every_file_in_order_and_lists_the_failures(tmp_path):
    rng = np.random.default_rng(4)
    wide = rng.integers(0, 4, size=(30, 40)).astype(np.uint64) * (2**63 + 1)
    narrow = rng.integers(0, 200, size=(25, 35)).astype(np.uint8)
    write_label_tiff(tmp_path / "wide.tif", wide)
    write_label_tiff(tmp_path / "narrow.TIFF", narrow)
    (tmp_path / "bad.tif").write_bytes(b"II*\0\0\0\0\0")
    (tmp_path / "notes.txt").write_text("1 2 3\n")
    mesh = EXAMPLES / "ellipsoid.mesh"
    files = ["wide.tif", "bad.tif", mesh, "missing.ply", "narrow.TIFF", "notes.txt"]
    status, out, err = run_script("measure_cluster.py", "--workers", 2, "--unit", 0.1, 0.3,
                                  "--method", "sil", "--step", 2, "--output", "all.tsv", *files,
                                  cwd=tmp_path)
    assert status == 1, err
    assert out == ""
    assert err.splitlines()[-3:] == ["bad.tif: bad.tif : no image file directory.",
                                     "missing.ply: file not found.",
                                     "notes.txt: not a label image or a mesh by its name."]
    table = read_table(tmp_path / "all.tsv")
    assert list(dict.fromkeys(table["file"])) == ["wide.tif", str(mesh), "narrow.TIFF"]
    for name, labels in [("wide.tif", wide), ("narrow.TIFF", narrow)]:
        rows = table[table["file"] == name]
        expected = pd.DataFrame(shapemeasure.label_moments(labels, (0.1, 0.3)))
        assert rows["label"].astype(np.uint64).tolist() == expected["label"].tolist()
        for field in FIELDS[1:]:
            assert np.array_equal(rows[field].to_numpy(dtype=float),
                                  expected[field].to_numpy(dtype=float)), (name, field)
    box = shapemeasure.box(shapemeasure.read_mesh_points(mesh), "sil", 2.0)
    extents = table.loc[table["file"] == str(mesh), ["short", "intermediate", "long"]]
    assert extents.to_numpy().tolist() == [box.extents.tolist()]
