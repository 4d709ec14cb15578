"""read_mesh() against meshtext and read_mesh_points() against meshpoints, on the example and on
generated files of every format, well formed and not."""

import struct

import numpy as np
import pytest

import shapemeasure
from support import EXAMPLES, bits, c_format, run

MESH_HEADER = ("ply\nformat binary_little_endian 1.0\nelement vertex {}\nproperty float x\n"
               "property float y\nproperty float z\nelement face {}\nproperty uchar red\n"
               "property uchar green\nproperty uchar blue\n"
               "property list uchar int vertex_indices\nend_header\n")

# Single floats of every kind: signed zeros, subnormals, the extremes, infinities, NaNs.
SPECIAL_FLOATS = np.array([0.0, -0.0, 1e-45, -1e-40, 3.4028235e38, -1.5, np.inf, -np.inf,
                           np.nan, 0.1, 123456.79], dtype=np.float32)


def mesh_bytes(vertices, faces, colours, counts=None, index_count=3):
    vertices = np.asarray(vertices, dtype="<f4")
    head = MESH_HEADER.format(*(counts or (len(vertices), len(faces)))).encode()
    body = b"".join(bytes(map(int, c)) + struct.pack("<B3I", index_count, *map(int, f))
                    for f, c in zip(faces, colours))
    return head + vertices.tobytes() + body


def generated_mesh():
    rng = np.random.default_rng(7)
    vertices = np.r_[rng.normal(size=(30, 3)).astype(np.float32) * 50,
                     SPECIAL_FLOATS[:9].reshape(3, 3)]
    faces = rng.integers(0, len(vertices), size=(40, 3))
    colours = rng.integers(0, 256, size=(40, 3))
    return mesh_bytes(vertices, faces, colours)


def listing(mesh):
    """The lines meshtext prints for a read_mesh result."""
    lines = [f"{len(mesh.vertices)}\t{len(mesh.faces)}"]
    lines += ["\t".join(c_format(b"%f", v) for v in row) for row in mesh.vertices]
    lines += ["\t".join(map(str, [*f, *c])) for f, c in zip(mesh.faces, mesh.colours)]
    return "".join(line + "\n" for line in lines)


@pytest.mark.parametrize("name", ["example", "generated"])
def test_read_mesh_gives_the_listing_of_meshtext(tmp_path, name):
    path = EXAMPLES / "ellipsoid.mesh"
    if name == "generated":
        path = tmp_path / "generated.mesh"
        path.write_bytes(generated_mesh())
    mesh = shapemeasure.read_mesh(path)
    assert (mesh.vertices.dtype, mesh.faces.dtype, mesh.colours.dtype) == (
        np.float64, np.uint32, np.uint8)
    status, out, err = run("meshtext", path)
    assert (status, err) == (0, "")
    assert listing(mesh) == out


def test_read_mesh_widens_the_files_floats_exactly(tmp_path):
    vertices = np.r_[SPECIAL_FLOATS, SPECIAL_FLOATS[:1]].reshape(4, 3)
    path = tmp_path / "special.mesh"
    path.write_bytes(mesh_bytes(vertices, [[0, 1, 2]], [[1, 2, 3]]))
    assert np.array_equal(bits(shapemeasure.read_mesh(path).vertices),
                          bits(vertices.astype(np.float64)))


BAD_MESHES = {
    "bad header": lambda m: m.replace(b"format", b"formal"),
    "zero count": lambda m: m.replace(b"face 40", b"face 0"),
    "no line end after end_header": lambda m: m.replace(b"end_header\n", b"end_header "),
    "vertex cut short": lambda m: m[:m.index(b"end_header\n") + 11 + 12 * 33 - 5],
    "face cut short": lambda m: m[:-3],
    "index count not 3": lambda m: m[:-16] + bytes([1, 2, 3, 4]) + m[-12:],
    "index not below the vertex count": lambda m: m[:-4] + struct.pack("<I", 33),
}


@pytest.mark.parametrize("damage", list(BAD_MESHES))
def test_bad_meshes_raise_meshtexts_message(tmp_path, damage):
    path = tmp_path / "bad.mesh"
    path.write_bytes(BAD_MESHES[damage](generated_mesh()))
    status, _, err = run("meshtext", path)
    assert status == 1
    with pytest.raises(ValueError) as raised:
        shapemeasure.read_mesh(path)
    assert str(raised.value) + "\n" == err


def ply(encoding, vertices, types=("float", "float", "float"), extra=""):
    """A PLY file of one vertex element x, y, z of the given types, and a face element after it."""
    head = (f"ply\nformat {encoding} 1.0\ncomment made by the tests\n{extra}"
            f"element vertex {len(vertices)}\nproperty {types[0]} x\nproperty {types[1]} y\n"
            f"property {types[2]} z\nelement face 1\nproperty list uchar int vertex_indices\n"
            "end_header\n").encode()
    codes = {"float": "f", "double": "d", "int": "i", "short": "h", "uchar": "B"}
    if encoding == "ascii":
        return head + b"".join(" ".join(map(repr, v)).encode() + b"\n" for v in vertices) + \
            b"3 0 1 2\n"
    order = "<" if encoding == "binary_little_endian" else ">"
    row = order + "".join(codes[t] for t in types)
    return head + b"".join(struct.pack(row, *v) for v in vertices) + \
        struct.pack(order + "B3i", 3, 0, 1, 2)


def stl_binary(triangles):
    facets = b"".join(struct.pack("<3f", 0, 0, 1) + np.asarray(t, "<f4").tobytes() + b"\0\0"
                      for t in triangles)
    return b"solid but binary".ljust(80, b" ") + struct.pack("<I", len(triangles)) + facets


def stl_ascii(triangles):
    facets = "".join("facet normal 0 0 1\nouter loop\n" +
                     "".join(f"vertex {x!r} {y!r} {z!r}\n" for x, y, z in t) +
                     "endloop\nendfacet\n" for t in triangles)
    return f"solid s\n{facets}endsolid s\n".encode()


def obj(vertices):
    return ("# made by the tests\no thing\n" +
            "".join(f"v {x!r} {y!r} {z!r}\n" for x, y, z in vertices) + "f 1 2 3\n").encode()


RNG = np.random.default_rng(11)
DOUBLES = [tuple(v) for v in RNG.normal(size=(20, 3)) * 1e3] + [
    (0.1, -0.0, 1e-320), (1e308, -2.5e-308, 7.0)]
FLOATS = [tuple(float(c) for c in v) for v in np.float32(RNG.normal(size=(20, 3)) * 40)] + [
    tuple(float(c) for c in SPECIAL_FLOATS[:9:3])]
TRIANGLES = np.array(FLOATS[:21]).reshape(7, 3, 3)

MESH_FILES = {
    "ply ascii": ply("ascii", DOUBLES, ("double",) * 3),
    "ply little-endian": ply("binary_little_endian", FLOATS),
    "ply big-endian mixed types": ply("binary_big_endian", [(1.5, -7, 300)] * 3,
                                      ("double", "int", "short")),
    "ply with an element before the vertices": ply(
        "binary_little_endian", FLOATS, extra="element camera 1\nproperty uchar k\n").replace(
            b"end_header\n", b"end_header\n\x05", 1),
    "ply without vertices": ply("ascii", []),
    "stl binary": stl_binary(TRIANGLES),
    "stl ascii": stl_ascii(TRIANGLES),
    "obj": obj(DOUBLES),
}


def parsed(line):
    return [float(word) for word in line.split("\t")]


@pytest.mark.parametrize("name", list(MESH_FILES))
def test_read_mesh_points_gives_the_points_of_meshpoints(tmp_path, name):
    path = tmp_path / "mesh"
    path.write_bytes(MESH_FILES[name])
    status, out, err = run("meshpoints", path)
    assert (status, err) == (0, "")
    points = shapemeasure.read_mesh_points(path)
    assert points.dtype == np.float64 and points.shape == (len(out.splitlines()), 3)
    # meshpoints prints the shortest text that reads back as the same double.
    expected = np.array([parsed(line) for line in out.splitlines()]).reshape(-1, 3)
    assert np.array_equal(bits(points[~np.isnan(points)]), bits(expected[~np.isnan(expected)]))
    assert np.array_equal(np.isnan(points), np.isnan(expected))
    assert np.array_equal(np.signbit(points), np.signbit(expected))


def test_read_mesh_points_reads_the_example_mesh_as_its_floats():
    points = shapemeasure.read_mesh_points(EXAMPLES / "ellipsoid.mesh")
    assert np.array_equal(bits(points), bits(shapemeasure.read_mesh(
        EXAMPLES / "ellipsoid.mesh").vertices))


BAD_MESH_FILES = {
    "empty": b"",
    "text": b"hello world\n",
    "no format line": b"ply\nelement vertex 1\nend_header\n",
    "unknown type": b"ply\nformat ascii 1.0\nelement vertex 1\nproperty real x\nend_header\n",
    "no end_header": b"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n",
    "no z": b"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
            b"end_header\n1 2\n",
    "vertex cut short": MESH_FILES["ply little-endian"][:-30],
    "ascii word that is no number": MESH_FILES["obj"].replace(b"v ", b"v x", 1),
    "stl cut short": stl_ascii(TRIANGLES)[:-40],
}


@pytest.mark.parametrize("name", list(BAD_MESH_FILES))
def test_bad_mesh_files_raise_meshpoints_message(tmp_path, name):
    path = tmp_path / "mesh"
    path.write_bytes(BAD_MESH_FILES[name])
    status, _, err = run("meshpoints", path)
    assert status == 1
    with pytest.raises(ValueError) as raised:
        shapemeasure.read_mesh_points(path)
    assert str(raised.value) + "\n" == err


@pytest.mark.parametrize("read,program", [(shapemeasure.read_mesh, "meshtext"),
                                          (shapemeasure.read_mesh_points, "meshpoints")])
@pytest.mark.parametrize("path_type", [str, bytes, lambda p: p])
def test_paths_of_every_type_and_missing_files(tmp_path, read, program, path_type):
    missing = tmp_path / "missing.mesh"
    status, _, err = run(program, missing)
    assert (status, err) == (1, "file not found.\n")
    as_type = path_type if path_type is not bytes else lambda p: bytes(p)
    with pytest.raises(FileNotFoundError, match="^file not found.$"):
        read(as_type(str(missing)) if path_type is not bytes else str(missing).encode())
    # A name starting with '-' is a file here, never standard input.
    dashed = tmp_path / "-.mesh"
    dashed.write_bytes((EXAMPLES / "ellipsoid.mesh").read_bytes())
    result = read(str(dashed) if path_type is str else
                  str(dashed).encode() if path_type is bytes else dashed)
    assert len(result) > 0
