"""read_label_image(), label_moments(), label_hull() and label_hulls() against labelmoments and
labelhull on label images written for the test, of every sample width, and on arrays of every
integer type and layout."""

import struct

import numpy as np
import pytest

import shapemeasure
from support import c_format, run, write_label_tiff, write_libtiff

# Label values of each width, spread over its range: the top value, values that need every byte.
LABEL_VALUES = {
    np.uint8: [0, 1, 2, 7, 200, 255],
    np.uint16: [0, 3, 255, 256, 40000, 65535],
    np.uint32: [0, 5, 65536, 70000, 2**31 + 9, 2**32 - 1],
    np.uint64: [0, 9, 2**32, 2**40 + 3, 2**63 + 11, 2**64 - 1],
}
UNITS = [(1.0, 1.0), (0.1, 0.3)]


def blobs(dtype, shape=(45, 61), seed=3):
    """Ellipses of every value, tilted, overlapping and cut by the border, over noise of stray
    pixels: each label a region of its own shape."""
    rng = np.random.default_rng(seed)
    values = np.array(LABEL_VALUES[dtype], dtype=dtype)
    index = rng.integers(0, len(values), size=shape) * (rng.random(shape) < 0.05)
    rows, columns = np.indices(shape)
    for k in range(1, len(values)):
        cy, cx = rng.uniform(-5, shape[0] + 5), rng.uniform(-5, shape[1] + 5)
        a, b, t = rng.uniform(3, 20), rng.uniform(1, 8), rng.uniform(0, np.pi)
        u = (columns - cx) * np.cos(t) + (rows - cy) * np.sin(t)
        v = -(columns - cx) * np.sin(t) + (rows - cy) * np.cos(t)
        index[(u / a) ** 2 + (v / b) ** 2 <= 1] = k
    return values[index]


def moment_lines(result):
    """The lines labelmoments prints for a label_moments result."""
    return "".join(
        f"{row['label']}\t{row['count']}\t" + "\t".join(
            c_format(b"%lg", row[f]) for f in
            ("x", "y", "orientation", "minor_spread", "major_spread")) + "\n"
        for row in result)


def hull_lines(vertices):
    return f"{len(vertices)}\n" + "".join(f"{x}\t{y}\n" for x, y in vertices)


@pytest.fixture(scope="module", params=list(LABEL_VALUES), ids=lambda t: t.__name__)
def image(request, tmp_path_factory):
    labels = blobs(request.param)
    path = write_label_tiff(tmp_path_factory.mktemp("labels") / "labels.tif", labels)
    return path, labels


def test_read_label_image_gives_the_samples_in_their_type(image):
    path, labels = image
    read = shapemeasure.read_label_image(path)
    assert read.dtype == labels.dtype and np.array_equal(read, labels)


@pytest.mark.parametrize("unit", UNITS, ids=str)
def test_label_moments_print_the_lines_of_labelmoments(image, unit):
    path, labels = image
    status, out, err = run("labelmoments", path, *map(repr, unit))
    assert (status, err) == (0, "")
    result = shapemeasure.label_moments(labels, unit)
    assert list(result.dtype.names) == ["label", "count", "x", "y", "orientation",
                                        "minor_spread", "major_spread"]
    assert moment_lines(result) == out
    assert moment_lines(shapemeasure.label_moments(shapemeasure.read_label_image(path),
                                                   unit)) == out


def layouts(labels):
    """The same labels in every layout and integer type that holds them: the measurements must not
    change."""
    unsigned = labels.dtype
    signed = np.dtype(unsigned.str.replace("u", "i"))
    yield "fortran order", np.asfortranarray(labels)
    yield "column stride", np.repeat(labels, 3, axis=1)[:, ::3]
    yield "reversed", labels[::-1, ::-1][::-1, ::-1]
    yield "big-endian", labels.astype(unsigned.newbyteorder(">"))
    unaligned = np.frombuffer(b"\0" + labels.tobytes(), dtype=unsigned, offset=1)
    yield "unaligned", unaligned.reshape(labels.shape)
    if labels.max() <= np.iinfo(signed).max:
        yield "signed", labels.astype(signed)
    else:
        # Above the signed maximum a label is the signed type's negative bit pattern: refused.
        with pytest.raises(ValueError, match="must not be negative"):
            shapemeasure.label_moments(labels.view(signed))
        small = np.where(labels > np.iinfo(signed).max, 1, labels).astype(unsigned)
        yield "signed, small labels", (small.astype(signed), small)


def test_every_layout_and_type_measures_alike(image):
    _, labels = image
    for name, case in layouts(labels):
        array, same = case if isinstance(case, tuple) else (case, labels)
        expected = shapemeasure.label_moments(same, (0.1, 0.3))
        got = shapemeasure.label_moments(array, (0.1, 0.3))
        assert moment_lines(got) == moment_lines(expected), name
        assert np.array_equal(got["label"], expected["label"]), name
        hulls = shapemeasure.label_hulls(array)
        assert hulls.keys() == shapemeasure.label_hulls(same).keys(), name


def test_labels_chosen_to_collide_measure_as_random_ones():
    """uint64 labels whose products with the hash table's first multiplier (2^64 / golden ratio)
    are 1, 2, 3, ...: all in one run of its slots. The moments are those of the same picture with
    random labels in the same order."""
    count, fibonacci = 20000, 0x9E3779B97F4A7C15
    inverse = pow(fibonacci, -1, 2**64)
    colliding = np.array(sorted(k * inverse % 2**64 for k in range(1, count + 1)), np.uint64)
    rng = np.random.default_rng(7)
    spread = np.unique(rng.integers(1, 2**64 - 1, size=2 * count, dtype=np.uint64,
                                    endpoint=True))
    spread = np.sort(rng.choice(spread, count, replace=False))
    ranks = rng.permutation(np.repeat(np.arange(count), 3)).reshape(200, -1)
    got = shapemeasure.label_moments(colliding[ranks], (0.1, 0.3))
    expected = shapemeasure.label_moments(spread[ranks], (0.1, 0.3))
    assert np.array_equal(got["label"], colliding)
    for field in expected.dtype.names[1:]:
        assert np.array_equal(got[field], expected[field]), field


def test_label_hull_and_label_hulls_give_the_outlines_of_labelhull(image):
    path, labels = image
    values = LABEL_VALUES[labels.dtype.type]
    hulls = shapemeasure.label_hulls(labels)
    assert sorted(hulls) == sorted(set(labels.ravel().tolist()))
    selections = [str(v) for v in values] + [
        f"{values[1]},{values[3]}-{values[4]}", "-", f"{values[2]}-", "-0,1", "1,",
        [values[1], values[5]], np.array(values[2:4]), []]
    for selection in selections:
        text = selection if isinstance(selection, str) else ",".join(map(str, selection))
        status, out, err = run("labelhull", path, text)
        assert (status, err) == (0, ""), text
        hull = shapemeasure.label_hull(labels, selection)
        assert hull.dtype == np.int64 and hull.shape[1:] == (2,), text
        assert hull_lines(hull.tolist()) == out, text
        if isinstance(selection, str) and selection in map(str, values):
            expected = hulls.get(int(selection), np.empty((0, 2), np.int64))
            assert np.array_equal(expected, hull), text


@pytest.mark.parametrize("dtype, text, error", [
    (np.uint8, "65535", None), (np.uint16, "65536", "bad range list."),
    (np.int16, "65536", "bad range list."), (np.uint32, "4294967295", None),
    (np.int32, "4294967296", "bad range list."), (np.uint64, "18446744073709551615", None),
    (np.uint64, "18446744073709551616", "bad range list."), (np.uint8, "3-2", "bad range list."),
    (np.uint8, "1 ", "bad range list."), (np.uint16, [65536], "out of range"),
    (np.uint32, [-1], "out of range"), (np.uint8, [np.int64(3), True], None),
])
def test_selection_limits_follow_labelhull(dtype, text, error):
    labels = np.zeros((2, 3), dtype=dtype)
    if error is None:
        assert shapemeasure.label_hull(labels, text).shape == (0, 2)
    else:
        with pytest.raises(ValueError, match=error):
            shapemeasure.label_hull(labels, text)


def test_a_selection_of_other_than_integers_is_refused():
    for selection in ([1.5], 3, [None]):
        with pytest.raises(TypeError):
            shapemeasure.label_hull(np.zeros((2, 2), np.uint8), selection)


def test_read_label_image_warns_as_the_programs_do(tmp_path):
    labels = blobs(np.uint16)
    path = write_label_tiff(tmp_path / "long strip.tif", labels, extra=b"\1\2")
    status, _, err = run("labelmoments", path, 1, 1)
    assert status == 0 and err.endswith(" (warning).\n")
    with pytest.warns(RuntimeWarning) as warned:
        read = shapemeasure.read_label_image(path)
    assert [str(w.message) + "\n" for w in warned] == [err]
    assert np.array_equal(read, labels)


def test_read_label_image_raises_the_readers_messages(tmp_path):
    missing = tmp_path / "missing.tif"
    with pytest.raises(FileNotFoundError, match=f"^{missing} : file not found.$"):
        shapemeasure.read_label_image(missing)
    bad = tmp_path / "bad.tif"
    bad.write_bytes(b"XX*\0\10\0\0\0")
    status, _, err = run("labelmoments", bad, 1, 1)
    with pytest.raises(ValueError) as raised:
        shapemeasure.read_label_image(bad)
    assert (status, str(raised.value) + "\n") == (1, err)


def tiff_of(entries):
    """A little-endian TIFF header and one directory of the single-valued entries (tag, type,
    value), with no strips."""
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        packed = struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, 1) + packed
    return b"II*\0" + struct.pack("<I", 8) + ifd + b"\0\0\0\0"


# The exception class follows the fault: file not found, no memory for the image's cells (a
# 2^31-1 square image), and faults of the file's content.
@pytest.mark.parametrize("contents, error", [
    (None, FileNotFoundError),
    (tiff_of([(256, 4, 2**31 - 1), (257, 4, 2**31 - 1), (258, 3, 8), (262, 3, 1)]), MemoryError),
    (tiff_of([(258, 3, 8)]), ValueError),
    (b"II*\0\x08\0\0\0", ValueError),
], ids=["missing", "no-memory", "no-size", "cut-short"])
def test_reader_faults_raise_their_class_with_the_programs_message(tmp_path, contents, error):
    path = tmp_path / "image.tif"
    if contents is not None:
        path.write_bytes(contents)
    status, _, err = run("labelmoments", path, 1, 1)
    with pytest.raises(Exception) as raised:
        shapemeasure.read_label_image(path)
    assert type(raised.value) is error
    assert (status, str(raised.value) + "\n") == (1, err)


@pytest.mark.parametrize("call", [
    lambda a: shapemeasure.label_moments(a), lambda a: shapemeasure.label_hull(a, "1"),
    shapemeasure.label_hulls], ids=["moments", "hull", "hulls"])
@pytest.mark.parametrize("labels, error, text", [
    (np.array([[0, 1], [-2, 3]], dtype=np.int8), ValueError, "-2 at row 1, column 0"),
    (np.array([[0, 1], [2, -3]], dtype=np.int64), ValueError, "-3 at row 1, column 1"),
    (np.zeros((2, 2), dtype=np.float64), TypeError, "integers"),
    (np.zeros((2, 2), dtype=bool), TypeError, "integers"),
    (np.zeros(4, dtype=np.uint8), ValueError, "2D"),
    (np.zeros((2, 2, 2), dtype=np.uint8), ValueError, "2D"),
])
def test_bad_arrays_are_refused(call, labels, error, text):
    with pytest.raises(error, match=text):
        call(labels)


@pytest.mark.parametrize("unit", [(0, 1), (1, -1), (np.inf, 1), (1, np.nan)], ids=str)
def test_bad_unit_lengths_are_refused(unit):
    with pytest.raises(ValueError, match="bad unit length"):
        shapemeasure.label_moments(np.zeros((1, 1), np.uint8), unit)


def test_empty_arrays_have_no_labels():
    for shape in [(0, 5), (5, 0)]:
        labels = np.zeros(shape, np.uint16)
        assert len(shapemeasure.label_moments(labels)) == 0
        assert shapemeasure.label_hulls(labels) == {}
        assert shapemeasure.label_hull(labels, "-").shape == (0, 2)


@pytest.mark.parametrize("dtype, bits, layout", [
    (np.uint8, 4, dict(compression="packbits", big_endian=True)),
    (np.uint8, 8, dict(compression="lzw", predictor=True, tile=(16, 32))),
    (np.uint16, 16, dict(compression="deflate")),
    (np.uint16, 16, dict(compression="packbits", tile=(32, 16), bigtiff=True)),
    (np.uint16, 16, dict(compression="lzw", predictor=True, big_endian=True, bigtiff=True)),
    (np.uint32, 32, dict(compression="deflate", predictor=True, tile=(16, 16))),
    (np.uint32, 32, dict(compression="lzw", bigtiff=True, big_endian=True)),
    (np.uint64, 64, dict(compression="deflate", predictor=True, big_endian=True)),
    (np.uint64, 64, dict(compression="lzw", tile=(32, 32), bigtiff=True)),
], ids=lambda v: v.__name__ if isinstance(v, type) else "-".join(
    k if w is True else "x".join(map(str, w)) if k == "tile" else str(w)
    for k, w in v.items()) if isinstance(v, dict) else f"{v}bits")
def test_read_label_image_reads_every_compression_tiles_and_bigtiff(tmp_path, dtype, bits, layout):
    labels = blobs(dtype)
    if bits < 8:
        labels %= 1 << bits
    path = write_libtiff(tmp_path / "labels.tif", labels, bits=bits, **layout)
    read = shapemeasure.read_label_image(path)
    assert read.dtype == dtype and np.array_equal(read, labels)
