"""box() and rectangle() against the programs of this build, and their handling of arrays and
failures."""

import math
import subprocess
import sys
import tracemalloc
import zlib

import numpy as np
import pytest

import shapemeasure
from support import EXAMPLES, printed, run, same_result, write_points

BOX_PROGRAMS = {"lis": "meshaxes_lis", "sil": "meshaxes_sil", "lsi": "meshaxes_lsi",
                "sli": "meshaxes_sli", "diameter": "meshaxes"}
RECTANGLE_PROGRAMS = {"sl": "contouraxes_sl", "ls": "contouraxes_ls", "diameter": "contouraxes"}


def measure(points, method, step=None):
    """The module's result and the program's run on the same points."""
    dimension = points.shape[1]
    measure_, programs = ((shapemeasure.box, BOX_PROGRAMS) if dimension == 3
                          else (shapemeasure.rectangle, RECTANGLE_PROGRAMS))
    return measure_, programs[method]


def rotation(seed):
    q, _ = np.linalg.qr(np.random.default_rng(seed).normal(size=(3, 3)))
    return q


def generated(kind):
    """Point sets of every kind the measurements meet, in 3D; the 2D sets are their first two
    columns."""
    rng = np.random.default_rng(zlib.crc32(kind.encode()))
    if kind == "cloud":  # elongated, turned: hundreds of points, so the searches prune
        return rng.normal(size=(400, 3)) * [5.0, 2.0, 0.5] @ rotation(1) + [3.0, -2.0, 7.0]
    if kind == "sphere":  # every point an extreme somewhere
        p = rng.normal(size=(300, 3))
        return p / np.linalg.norm(p, axis=1)[:, None] * 2.0
    if kind == "grid":  # exact ties between directions and between points
        return np.array(np.meshgrid(range(5), range(4), range(3))).reshape(3, -1).T.astype(float)
    if kind == "line":  # no second axis: the first pair again
        return np.outer(rng.uniform(-3, 3, 20), [1.0, 2.0, -0.5])
    if kind == "plane":
        return np.c_[rng.uniform(-2, 2, (50, 2)), np.zeros(50)] @ rotation(2)
    if kind == "coincident":
        return np.tile([1.25, -0.5, 3.0], (6, 1))
    if kind == "single":
        return np.array([[0.1, -2.5, 1e-300]])
    if kind == "pair":
        return np.array([[1.0, 2.0, 3.0], [-4.0, 0.5, 2.0]])
    if kind == "signed zeros":
        return np.array([[-0.0, 0.0, -0.0], [0.0, -0.0, 0.0], [1.0, -0.0, 0.0]])
    if kind == "huge":
        return rng.normal(size=(40, 3)) * 1e300
    if kind == "tiny":
        return rng.normal(size=(40, 3)) * 1e-310
    if kind == "not finite":
        p = rng.normal(size=(30, 3))
        p[3, 1], p[7, 0], p[11, 2], p[13, 2] = np.inf, -np.inf, np.nan, -np.nan
        return p
    raise ValueError(kind)


KINDS = ["cloud", "sphere", "grid", "line", "plane", "coincident", "single", "pair",
         "signed zeros", "huge", "tiny", "not finite"]
CASES = ([(kind, 3, method) for kind in KINDS for method in BOX_PROGRAMS] +
         [(kind, 2, method) for kind in KINDS for method in RECTANGLE_PROGRAMS])


@pytest.mark.parametrize("kind,dimension,method", CASES)
def test_generated_points_give_the_programs_lines(tmp_path, kind, dimension, method):
    points = generated(kind)[:, :dimension]
    measure_, program = measure(points, method)
    status, out, err = run(program, write_points(tmp_path / "points", points))
    assert (status, err) == (0, "")
    assert printed(measure_(points, method)) == out


@pytest.mark.parametrize("method,step", [("lis", 0.5), ("sil", 7.5), ("lsi", 90), ("sli", 3),
                                         ("sl", 0.25), ("ls", 13), ("sl", math.inf)])
def test_steps_are_taken_as_the_programs_take_them(tmp_path, method, step):
    points = generated("cloud")[:60, :len(method) if method != "diameter" else 3]
    measure_, program = measure(points, method)
    status, out, err = run(program, write_points(tmp_path / "points", points), repr(step))
    assert (status, err) == (0, "")
    assert printed(measure_(points, method, step)) == out


def example_points(name, dimension):
    """The lines of an example file that hold exactly `dimension` numbers."""
    rows = [line.split() for line in (EXAMPLES / name).read_text().splitlines()]
    return np.array([[float(v) for v in row] for row in rows
                     if len(row) == dimension and not row[0].startswith("#")])


@pytest.mark.parametrize("name,dimension,method",
                         [("tilted_block.txt", 3, m) for m in BOX_PROGRAMS] +
                         [("outline.txt", 2, m) for m in RECTANGLE_PROGRAMS])
def test_examples_give_the_programs_lines(name, dimension, method):
    points = example_points(name, dimension)
    measure_, program = measure(points, method)
    status, out, err = run(program, EXAMPLES / name)
    assert (status, err) == (0, "")
    assert printed(measure_(points, method)) == out


def test_mesh_points_measured_as_the_programs_measure_them(tmp_path):
    points = shapemeasure.read_mesh_points(EXAMPLES / "ellipsoid.mesh")
    for method, program in BOX_PROGRAMS.items():
        status, out, _ = run(program, write_points(tmp_path / "points", points))
        assert status == 0 and printed(shapemeasure.box(points, method)) == out, method


def test_results_hold_the_axes_and_corners_they_print():
    cloud = generated("cloud")
    box = shapemeasure.box(cloud, "lis")
    assert box.extents.shape == (3,) and box.axes.shape == (3, 3) and box.corners.shape == (8, 3)
    # Rows d1, d2, d3 are unit and orthogonal; row k + 4 is row k moved along d1 by its extent.
    np.testing.assert_allclose(box.axes @ box.axes.T, np.eye(3), atol=1e-12)
    np.testing.assert_allclose(box.corners[4:] - box.corners[:4],
                               np.outer(np.ones(4), box.axes[0]) * box.extents[2], atol=1e-9)
    rectangle = shapemeasure.rectangle(cloud[:, :2], "diameter")
    assert rectangle.axes.shape == (2, 2) and rectangle.corners.shape == (4, 2)
    np.testing.assert_allclose(rectangle.corners[1] - rectangle.corners[0],
                               rectangle.axes[0] * rectangle.extents[0], atol=1e-9)
    np.testing.assert_allclose(rectangle.corners[3] - rectangle.corners[0],
                               rectangle.axes[1] * rectangle.extents[1], atol=1e-9)


@pytest.mark.parametrize("measure_,dimension,method",
                         [(shapemeasure.box, 3, "diameter"),
                          (shapemeasure.rectangle, 2, "diameter")])
def test_without_two_distinct_points_there_are_no_axes(measure_, dimension, method):
    result = measure_(np.tile([-0.0, 2.5, 7.0][:dimension], (3, 1)), method)
    assert result.axes is None
    assert not result.extents.any()
    assert same_result([result.corners], [np.tile([-0.0, 2.5, 7.0][:dimension],
                                                  (len(result.corners), 1))])


def layouts(points):
    """The same points in other dtypes and memory layouts: each gives the measurement of its
    values as float64 in C order, which the searches read in place while they read the others
    from columns of their own."""
    flipped = np.ascontiguousarray(points[:, ::-1])[:, ::-1]  # negative column stride
    wide = np.zeros((2 * len(points), 2 * points.shape[1]))
    wide[::2, ::2] = points  # rows and columns apart
    unaligned = np.zeros(points.size * 8 + 1, np.uint8)[1:].view(np.float64).reshape(points.shape)
    unaligned[:] = points
    taller = np.zeros((len(points) + 3, points.shape[1]))
    taller[3:] = points
    return {
        "float32": points.astype(np.float32),
        "float16": points.astype(np.float16),
        "longdouble": points.astype(np.longdouble),
        "int32": np.round(points * 100).astype(np.int32),
        "uint8": np.abs(np.round(points * 10)).astype(np.uint8),
        "big-endian": points.astype(">f8"),
        "Fortran order": np.asfortranarray(points),
        "negative strides": flipped,
        "rows and columns apart": wide[::2, ::2],
        "reversed rows": points[::-1],
        "unaligned": unaligned,
        "rows further on in C order": taller[3:],
        "list": points.tolist(),
    }


@pytest.mark.parametrize("layout", list(layouts(np.zeros((1, 3)))))
@pytest.mark.parametrize("measure_,dimension,method",
                         [(shapemeasure.box, 3, method) for method in BOX_PROGRAMS] +
                         [(shapemeasure.rectangle, 2, method) for method in RECTANGLE_PROGRAMS])
def test_any_real_dtype_and_layout_measures_its_float64_values(layout, measure_, dimension,
                                                               method):
    # 300 points and the default step: the angle searches prune through their lists.
    given = layouts(generated("cloud")[:300, :dimension])[layout]
    as_float64 = np.array(np.asarray(given), dtype=np.float64, order="C")
    assert same_result(measure_(given, method), measure_(as_float64, method))


# A child process's peak resident memory (ru_maxrss, KiB) across one call on n equal points, made
# and written in place so that nothing before the call raises the peak beyond the points. Equal
# points keep the searches from allocating anything of their own.
PEAK_SCRIPT = """
import resource, sys
import numpy as np
import shapemeasure
function, method, step, dimension, order = sys.argv[1:6]
points = np.empty((2_000_000, int(dimension)), order=order)
points.fill(0.5)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
getattr(shapemeasure, function)(points, method, float(step))
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
"""


@pytest.mark.parametrize("function,method,step,dimension",
                         [("box", "lis", 10, 3), ("box", "diameter", 1, 3),
                          ("rectangle", "sl", 20, 2), ("rectangle", "diameter", 1, 2)])
def test_c_ordered_float64_points_are_not_copied(function, method, step, dimension):
    copy_kib = 2_000_000 * dimension * 8 // 1024

    def peak_growth(order):
        done = subprocess.run([sys.executable, "-c", PEAK_SCRIPT, function, method, str(step),
                               str(dimension), order], capture_output=True, text=True, check=True)
        return int(done.stdout)

    # Fortran order is converted into columns: the growth shows that the measurement sees a copy.
    assert peak_growth("F") > copy_kib * 3 // 4
    assert peak_growth("C") < copy_kib // 4


@pytest.mark.parametrize("dtype", [np.int32, ">f8"])
def test_other_dtypes_are_cast_into_the_columns_without_a_float64_copy(dtype):
    # NumPy reports its arrays' memory to tracemalloc: a float64 copy of the whole array, made
    # before the columns are filled, would show as a peak of 24 bytes a point.
    points = np.random.default_rng(8).integers(-1000, 1000, size=(200_000, 3)).astype(dtype)
    expected = shapemeasure.box(points.astype(np.float64), "diameter")
    tracemalloc.start()
    try:
        result = shapemeasure.box(points, "diameter")
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert same_result(result, expected)
    assert peak < 8 * len(points), peak


BAD_STEPS = ["0", "-1", "nan", "-inf", "1e-300"]


@pytest.mark.parametrize("step", BAD_STEPS)
@pytest.mark.parametrize("measure_,program,dimension",
                         [(shapemeasure.box, "meshaxes_sli", 3),
                          (shapemeasure.rectangle, "contouraxes_ls", 2)])
def test_bad_steps_raise_the_programs_message(tmp_path, step, measure_, program, dimension):
    points = np.ones((2, dimension))
    status, out, err = run(program, write_points(tmp_path / "points", points), step)
    assert (status, out) == (1, "")
    with pytest.raises(ValueError) as raised:
        measure_(points, program.split("_")[1], float(step))
    assert str(raised.value) + "\n" == err == "bad step of angle in degree.\n"


@pytest.mark.parametrize("measure_,program,dimension",
                         [(shapemeasure.box, "meshaxes", 3), (shapemeasure.box, "meshaxes_lis", 3),
                          (shapemeasure.rectangle, "contouraxes", 2),
                          (shapemeasure.rectangle, "contouraxes_sl", 2)])
def test_no_point_raises_the_programs_message(tmp_path, measure_, program, dimension):
    (tmp_path / "empty").write_text("")
    status, _, err = run(program, tmp_path / "empty")
    method = program.partition("_")[2] or "diameter"
    with pytest.raises(ValueError) as raised:
        measure_(np.empty((0, dimension)), method)
    assert str(raised.value) + "\n" == err == "no point found.\n" and status == 1


def test_a_bad_step_is_reported_before_the_points():
    with pytest.raises(ValueError, match="^bad step of angle in degree.$"):
        shapemeasure.box(np.empty((0, 3)), "lis", 0)


def test_diameter_takes_no_step():
    points = generated("cloud")
    assert same_result(shapemeasure.box(points, "diameter", 0), shapemeasure.box(points,
                                                                                 "diameter"))


@pytest.mark.parametrize("call,error,text", [
    (lambda: shapemeasure.box(np.zeros((4, 2))), ValueError, r"shape \(n, 3\), not \(4, 2\)"),
    (lambda: shapemeasure.box(np.zeros(3)), ValueError, r"shape \(n, 3\), not \(3,\)"),
    (lambda: shapemeasure.box(np.zeros((2, 3, 1))), ValueError, r"shape \(n, 3\)"),
    (lambda: shapemeasure.rectangle(np.zeros((4, 3))), ValueError, r"shape \(n, 2\), not \(4, 3\)"),
    (lambda: shapemeasure.box(np.zeros((2, 3), complex)), TypeError, r"shape \(n, 3\)"),
    (lambda: shapemeasure.box(np.zeros((2, 3), bool)), TypeError, r"shape \(n, 3\)"),
    (lambda: shapemeasure.box([["1", "2", "3"]]), TypeError, r"shape \(n, 3\)"),
    (lambda: shapemeasure.rectangle(None), TypeError, r"shape \(n, 2\)"),
    (lambda: shapemeasure.box(np.zeros((2, 3)), "lsl"), ValueError, "method must be one of"),
    (lambda: shapemeasure.rectangle(np.zeros((2, 2)), "lis"), ValueError, "method must be one of"),
])
def test_bad_arguments_name_what_is_expected(call, error, text):
    with pytest.raises(error, match=text):
        call()


LEAST_PROGRAMS = {"area": "contouraxes_area", "width": "contouraxes_width"}


@pytest.mark.parametrize("method", LEAST_PROGRAMS)
@pytest.mark.parametrize("kind", [kind for kind in KINDS if kind != "not finite"] + ["outline"])
def test_least_rectangles_give_the_programs_lines(tmp_path, kind, method):
    points = (example_points("outline.txt", 2) if kind == "outline" else generated(kind)[:, :2])
    status, out, err = run(LEAST_PROGRAMS[method], write_points(tmp_path / "points", points))
    assert (status, err) == (0, "")
    result = shapemeasure.rectangle(points, method)
    assert printed(result) == out
    assert (result.axes is None) == (kind in ("single", "coincident"))


@pytest.mark.parametrize("method", LEAST_PROGRAMS)
def test_least_rectangles_refuse_what_is_not_finite(tmp_path, method):
    points = generated("not finite")[:, :2]
    status, out, err = run(LEAST_PROGRAMS[method], write_points(tmp_path / "points", points))
    assert (status, out) == (1, "")
    with pytest.raises(ValueError) as raised:
        shapemeasure.rectangle(points, method)
    assert str(raised.value) + "\n" == err == "not a finite coordinate.\n"


@pytest.mark.parametrize("kind", KINDS)
def test_volume_gives_the_programs_lines_or_message(tmp_path, kind):
    points = generated(kind)
    status, out, err = run("meshaxes_volume", write_points(tmp_path / "points", points))
    if kind == "not finite":
        with pytest.raises(ValueError) as raised:
            shapemeasure.box(points, "volume")
        assert str(raised.value) + "\n" == err == "not a finite coordinate.\n" and status == 1
        return
    assert (status, err) == (0, "")
    result = shapemeasure.box(points, "volume")
    assert printed(result) == out
    assert same_result(shapemeasure.box(points, "volume", 0), result)  # no step is taken
