"""What the module's tests share: the module of this build, the programs of this build, and the
programs' own number formats (C's printf, through ctypes, so that no formatting is imitated)."""

import ctypes
import os
import pathlib
import struct
import subprocess

import numpy as np

import shapemeasure

BIN_DIR = pathlib.Path(os.environ["SHAPEMEASURE_BIN_DIR"])
EXAMPLES = pathlib.Path(os.environ["SHAPEMEASURE_EXAMPLES"])

# The module under test is the one this build made, not one installed elsewhere.
assert pathlib.Path(shapemeasure.__file__).parent == pathlib.Path(
    os.environ["SHAPEMEASURE_MODULE_DIR"]), shapemeasure.__file__

_libc = ctypes.CDLL(None)
_libc.snprintf.restype = ctypes.c_int


def c_format(fmt, value):
    """value printed with the C conversion fmt (b"%lg", b"%f", ...), as the programs print it."""
    buffer = ctypes.create_string_buffer(512)
    _libc.snprintf(buffer, len(buffer), fmt, ctypes.c_double(value))
    return buffer.value.decode()


def run(program, *args):
    """The program of this build run on args: (exit status, standard output, standard error)."""
    done = subprocess.run([str(BIN_DIR / program), *map(str, args)], capture_output=True)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def point_text(value):
    """A coordinate as a point file holds it so that the programs read exactly this double."""
    if np.isnan(value):
        return "-nan" if np.signbit(value) else "nan"
    return repr(float(value))


def write_points(path, points):
    path.write_text("".join("\t".join(map(point_text, row)) + "\n" for row in points))
    return path


def printed(result):
    """The lines a point program prints for this result: the extents, then one per corner."""
    rows = [result.extents, *result.corners]
    return "".join("\t".join(c_format(b"%lg", v) for v in row) + "\n" for row in rows)


def bits(array):
    """The exact bits of an array of doubles, for comparisons that tell -0 from 0 and NaNs apart."""
    return None if array is None else np.ascontiguousarray(array, dtype=np.float64).view(np.uint64)


def same_result(a, b):
    return all(
        (x is None and y is None) or (x is not None and y is not None and
                                      np.array_equal(bits(x), bits(y)))
        for x, y in zip(a, b))


def write_label_tiff(path, labels, extra=b""):
    """A label image as the programs read it: one uncompressed strip of the array's samples, of its
    width (8, 16, 32 or 64 bits), little-endian, followed in the strip by the bytes extra."""
    labels = np.ascontiguousarray(labels)
    height, width = labels.shape
    data = labels.astype(labels.dtype.newbyteorder("<")).tobytes() + extra
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8 * labels.itemsize), (259, 3, 1),
               (262, 3, 1), (273, 4, 0), (277, 3, 1), (278, 4, height), (279, 4, len(data))]
    directory_bytes = 2 + 12 * len(entries) + 4
    data_offset = 8 + directory_bytes
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        value = data_offset if tag == 273 else value
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, 1) + packed
    path.write_bytes(b"II*\0" + struct.pack("<I", 8) + ifd + b"\0\0\0\0" + data)
    return path


_libtiff = None


def write_libtiff(path, labels, compression="none", predictor=False, tile=None, bigtiff=False,
                  big_endian=False, bits=None):
    """A label image written by libtiff, an encoder independent of the programs' reader: the
    array's samples (of `bits` bits, default its width) in strips of 8 rows or in tiles
    (tile_length, tile_width), compressed with 'none', 'packbits', 'lzw' or 'deflate'."""
    global _libtiff
    if _libtiff is None:
        _libtiff = ctypes.CDLL("libtiff.so.6")
        _libtiff.TIFFOpen.restype = ctypes.c_void_p
        _libtiff.TIFFOpen.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        for name in ("TIFFWriteScanline", "TIFFWriteTile", "TIFFClose"):
            getattr(_libtiff, name).argtypes = None
    labels = np.ascontiguousarray(labels)
    height, width = labels.shape
    bits = bits or 8 * labels.itemsize
    mode = ("w" + ("b" if big_endian else "l") + ("8" if bigtiff else "")).encode()
    tiff = ctypes.c_void_p(_libtiff.TIFFOpen(os.fsencode(path), mode))
    assert tiff.value, path
    # TIFFSetField is variadic: 16-bit values travel promoted to int, 32-bit ones as uint32.
    fields = [(256, ctypes.c_uint32(width)), (257, ctypes.c_uint32(height)),
              (258, ctypes.c_int(bits)), (277, ctypes.c_int(1)), (262, ctypes.c_int(1)),
              (284, ctypes.c_int(1)), (339, ctypes.c_int(1)),
              (259, ctypes.c_int({"none": 1, "lzw": 5, "deflate": 8,
                                  "packbits": 32773}[compression]))]
    if predictor:
        fields.append((317, ctypes.c_int(2)))
    if tile:
        fields += [(323, ctypes.c_uint32(tile[0])), (322, ctypes.c_uint32(tile[1]))]
    else:
        fields.append((278, ctypes.c_uint32(8)))
    for tag, value in fields:
        assert _libtiff.TIFFSetField(tiff, ctypes.c_uint32(tag), value) == 1, (tag, path)
    native = labels.astype(labels.dtype.newbyteorder("="))
    if tile:
        for y in range(0, height, tile[0]):
            for x in range(0, width, tile[1]):
                block = np.zeros(tile, dtype=native.dtype)
                part = native[y:y + tile[0], x:x + tile[1]]
                block[:part.shape[0], :part.shape[1]] = part
                buffer = block.tobytes()
                assert _libtiff.TIFFWriteTile(tiff, buffer, ctypes.c_uint32(x),
                                              ctypes.c_uint32(y), ctypes.c_uint32(0),
                                              ctypes.c_uint16(0)) == len(buffer)
    else:
        for y in range(height):
            row = native[y]
            if bits < 8:  # packed from the high bits of each byte, as TIFF orders them
                row = np.packbits(np.unpackbits(row[:, None], axis=1)[:, 8 - bits:])
            assert _libtiff.TIFFWriteScanline(tiff, row.tobytes(), ctypes.c_uint32(y),
                                              ctypes.c_uint16(0)) == 1
    _libtiff.TIFFClose(tiff)
    return path
