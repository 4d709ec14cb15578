"""The measurements of the shapemeasure programs, in-process, on NumPy arrays.

The functions run the programs' own C++ code (the extension ``shapemeasure._shapemeasure``) and
hand back its doubles unrounded: a measurement printed with the programs' format (``%lg``,
tab-separated) gives the program's lines byte for byte.

Coordinates are in the units of the input and in its frame (x, y, z or x, y); extents are in the
same units; angle steps are in degrees. Label images have row 0 at the top and y pointing down:
pixel (row i, column j) is the square from x = j to j + 1 and y = i to i + 1, times the unit
lengths.

The programs' messages are raised with their exact text, without the line feed:
FileNotFoundError for "file not found.", MemoryError for "memory allocation error." (and the label
reader's "no allocatable memory for ..."), ValueError for the others ("no point found.", "bad step
of angle in degree.", the readers' "bad header.", "bad vertex.", ...). The label reader's messages
are led by the path, as the programs print them. The GIL is released while a file is read or a
measurement computed: threads may measure at once.
"""

from typing import NamedTuple, Optional

import numpy

from . import _shapemeasure
from ._shapemeasure import __version__

__all__ = ["Box", "Mesh", "Rectangle", "box", "label_hull", "label_hulls", "label_moments",
           "read_label_image", "read_mesh", "read_mesh_points", "rectangle"]


class _Oriented(NamedTuple):
    """The fields of a Box and of a Rectangle."""

    extents: numpy.ndarray
    axes: Optional[numpy.ndarray]
    corners: numpy.ndarray


class Box(_Oriented):
    """An oriented box, as the meshaxes programs print it.

    Attributes
    ----------
    extents : numpy.ndarray of float64, shape (3,)
        The extents along the short, intermediate and long axis, in that order (line 1 of the
        programs): the axes that took those roles, so with an angle search not necessarily
        ascending.
    axes : numpy.ndarray of float64, shape (3, 3), or None
        The unit axes d1, d2, d3 as rows, in the frame of the points: d1 fixed by the first
        search (by method 'diameter': from the second to the first point of the farthest pair),
        d2 by the second, d3 = d2 x d1. None when there are no axes (method 'diameter' on fewer
        than two distinct points).
    corners : numpy.ndarray of float64, shape (8, 3)
        The corners (x, y, z) in the order of lines 2 to 9: rows 0-3 once round the face at the
        low end of d1, rows 4-7 round the opposite face in the same order, so row k + 4 is row k
        moved along d1. Without axes every row is the first point.

    Examples
    --------
    >>> import numpy as np, shapemeasure
    >>> box = shapemeasure.box(np.array([[0, 0, 0], [4, 0, 0], [0, 2, 0], [0, 0, 1.0]]))
    >>> extents, axes, corners = box
    >>> corners.shape
    (8, 3)
    """

    __slots__ = ()


class Rectangle(_Oriented):
    """An oriented rectangle, as the contouraxes programs print it.

    Attributes
    ----------
    extents : numpy.ndarray of float64, shape (2,)
        The side along the short axis, then along the long axis (line 1).
    axes : numpy.ndarray of float64, shape (2, 2), or None
        The unit axes as rows: d1 the short axis (c, s), d2 = (-s, c) the long axis (by method
        'diameter': from the second to the first point of the farthest pair). None when there
        are no axes (method 'diameter' on fewer than two distinct points).
    corners : numpy.ndarray of float64, shape (4, 2)
        The corners (x, y) of lines 2 to 5: once round the rectangle in the turning sense from x
        to y, from the corner of least short and least long coordinate. Without axes every row
        is the first point.

    Examples
    --------
    >>> import numpy as np, shapemeasure
    >>> shapemeasure.rectangle(np.array([[1.0, 1.0]]), 'diameter')
    Rectangle(extents=array([0., 0.]), axes=None, corners=array([[1., 1.],
           [1., 1.],
           [1., 1.],
           [1., 1.]]))
    """

    __slots__ = ()


class Mesh(NamedTuple):
    """A MESH file, as meshtext lists it.

    Attributes
    ----------
    vertices : numpy.ndarray of float64, shape (V, 3)
        x, y, z of each vertex: the file's single floats, widened exactly (meshtext prints them
        with %f).
    faces : numpy.ndarray of uint32, shape (F, 3)
        The three vertex indices of each face, each below V.
    colours : numpy.ndarray of uint8, shape (F, 3)
        Red, green, blue of each face.

    Examples
    --------
    >>> import shapemeasure
    >>> vertices, faces, colours = shapemeasure.read_mesh('examples/ellipsoid.mesh')
    >>> bool(faces.max() < len(vertices))
    True
    """

    vertices: numpy.ndarray
    faces: numpy.ndarray
    colours: numpy.ndarray


def box(points, method="lis", step=1.0):
    """The oriented box around 3D points.

    Computed as the program meshaxes_<method> (or meshaxes for method 'diameter') computes it
    from the same points: the same doubles, unrounded.

    Parameters
    ----------
    points : array_like, shape (n, 3)
        Rows (x, y, z) in any units; any real dtype and any strides. C-contiguous float64 points
        are read in place, not copied; anything else is converted once into float64 columns. The
        results are in the units of the points.
    method : {'lis', 'sil', 'lsi', 'sli', 'diameter'}, default 'lis'
        An angle search, whose letters name the roles of d1, d2, d3 (l long, i intermediate,
        s short), or 'diameter' (farthest pairs).
    step : float, default 1.0
        The angle step of the search in degrees, as the programs' step argument; not used by
        'diameter', which takes none.

    Returns
    -------
    Box
        The extents (3,), axes (3, 3) or None and corners (8, 3).

    Raises
    ------
    ValueError
        'bad step of angle in degree.' for a step that is not greater than 0 or too small for
        the sweep to advance; 'no point found.' for no rows; for another shape or an unknown
        method.
    TypeError
        For a dtype that is not real numbers.
    MemoryError
        'memory allocation error.' when the points' copy cannot be had.

    Examples
    --------
    A block 4 long, 2 wide and 1 high, turned by 30 degrees about z:

    >>> import numpy as np, shapemeasure
    >>> block = np.array([[x, y, z] for x in (0, 4) for y in (0, 2) for z in (0, 1)], float)
    >>> c, s = np.cos(np.pi / 6), np.sin(np.pi / 6)
    >>> turned = block @ np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])
    >>> found = shapemeasure.box(turned, 'sil', 0.5)
    >>> np.round(found.extents, 9)  # short, intermediate, long
    array([1., 2., 4.])
    >>> np.round(shapemeasure.box(turned, 'diameter').extents, 3)
    array([1.789, 3.904, 4.583])
    """
    return Box._make(_shapemeasure.box(points, method, step))


def rectangle(points, method="sl", step=1.0):
    """The oriented rectangle around 2D points.

    Computed as the program contouraxes_<method> (or contouraxes for method 'diameter')
    computes it from the same points: the same doubles. 'area' and 'width' are exact: rotating
    calipers over the exact convex hull's edges.

    Parameters
    ----------
    points : array_like, shape (n, 2)
        Rows (x, y) in any units; any real dtype and any strides, read in place or converted
        once as for `box`.
    method : {'sl', 'ls', 'diameter', 'area', 'width'}, default 'sl'
        'sl': the direction of least extent over a half turn becomes the short axis; 'ls': the
        direction of greatest extent becomes the long axis; 'diameter': the long axis joins the
        farthest pair; 'area': the least-area rectangle; 'width': the short side is the least
        width, the long side the extent across it.
    step : float, default 1.0
        The angle step of the search in degrees; not used by 'diameter', 'area' and 'width'.

    Returns
    -------
    Rectangle
        The extents (2,), axes (2, 2) or None and corners (4, 2).

    Raises
    ------
    ValueError, TypeError, MemoryError
        As `box` raises them; with 'area' and 'width' also ValueError for a NaN or infinite
        coordinate ('not a finite coordinate.').

    Examples
    --------
    >>> import numpy as np, shapemeasure
    >>> square = np.array([[0, 0], [2, 0], [2, 3], [0, 3]])
    >>> found = shapemeasure.rectangle(square)
    >>> found.extents, found.axes
    (array([2., 3.]), array([[ 1.,  0.],
           [-0.,  1.]]))
    >>> found.corners
    array([[0., 0.],
           [2., 0.],
           [2., 3.],
           [0., 3.]])
    """
    return Rectangle._make(_shapemeasure.rectangle(points, method, step))


def read_mesh(path):
    """Read a MESH file with meshtext's own reader.

    A MESH file is the binary little-endian PLY triangle mesh with one colour per face that
    meshtext lists.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file; a name starting with '-' is a file name here, not standard input.

    Returns
    -------
    Mesh
        The vertices (V, 3) float64, faces (F, 3) uint32 and colours (F, 3) uint8.

    Raises
    ------
    FileNotFoundError
        'file not found.' when the file cannot be opened.
    ValueError
        'bad header.', 'bad vertex.' or 'bad face.', as meshtext reports them.
    MemoryError
        'memory allocation error.'

    Examples
    --------
    >>> import shapemeasure
    >>> mesh = shapemeasure.read_mesh('examples/ellipsoid.mesh')
    >>> mesh.vertices.dtype, mesh.faces.dtype, mesh.colours.dtype
    (dtype('float64'), dtype('uint32'), dtype('uint8'))
    """
    return Mesh._make(_shapemeasure.read_mesh(path))


def read_mesh_points(path):
    """The vertex positions of a PLY, STL or OBJ mesh file, read with meshpoints' own reader.

    The positions are in file order, the doubles whose shortest text meshpoints prints (a float
    of the file widened exactly).

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The mesh file, whose format is recognised from its content as meshpoints recognises it,
        never from its name.

    Returns
    -------
    numpy.ndarray of float64, shape (n, 3)
        The rows (x, y, z); there may be none.

    Raises
    ------
    ValueError
        'unknown mesh format.', 'bad header: <what>.' or 'bad vertex.', as meshpoints reports
        them.
    FileNotFoundError
        'file not found.' when the file cannot be opened.
    MemoryError
        'memory allocation error.' when the vertices do not fit in memory.

    Examples
    --------
    >>> import shapemeasure
    >>> points = shapemeasure.read_mesh_points('examples/ellipsoid.mesh')
    >>> points.shape == shapemeasure.read_mesh('examples/ellipsoid.mesh').vertices.shape
    True
    """
    return _shapemeasure.read_mesh_points(path)


def read_label_image(path):
    """Read the first image of a TIFF label image with the reader of labelmoments and labelhull.

    Everything they read: 1 to 16, 32 or 64 bits per sample, uncompressed, PackBits, LZW or
    Deflate, with or without the horizontal predictor, strips or tiles, classic TIFF or BigTIFF,
    either byte order. Row 0 is the first row of the file, the top of the picture; column j is
    x from j to j + 1 in the frame of labelhull.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file.

    Returns
    -------
    numpy.ndarray, shape (rows, columns)
        The samples, of the file's sample width: uint8 for 1 to 8 bits, uint16 for 9 to 16,
        uint32 for 32 and uint64 for 64 bits, each sample as stored (a signed 32-bit sample is
        its unsigned bit pattern). The samples of 9 bits and more are handed over without a
        copy.

    Raises
    ------
    FileNotFoundError
        '<path> : file not found.': the reader's messages are led by the path, as the programs
        print them.
    MemoryError
        '<path> : no allocatable memory for cell.' and the other "no allocatable memory" texts.
    ValueError
        Any other message ('<path> : bad magic number.', '<path> : unknown image compression
        method.', ...).

    Warns
    -----
    RuntimeWarning
        Data left over at the end of a strip, with the programs' text ('<path> : LZW too many
        data (warning).').

    Examples
    --------
    >>> import shapemeasure
    >>> labels = shapemeasure.read_label_image('examples/labels.tif')
    >>> labels.shape, labels.dtype
    ((120, 160), dtype('uint8'))
    """
    return _shapemeasure.read_label_image(path)


def label_moments(labels, unit=(1.0, 1.0)):
    """Count, centroid, orientation and spreads of every label of a 2D array of labels.

    Computed as labelmoments computes them for the same image with unit lengths unitX unitY:
    printed with %llu and %lg, a row is labelmoments' line byte for byte.

    Parameters
    ----------
    labels : numpy.ndarray of int, 2D
        Any integer type and strides (row i is y from i to i + 1 pixels, down the picture;
        column j is x from j to j + 1). Signed values must not be negative; they are read as the
        unsigned type of their width, so an int32 array measures as a 32-bit image does.
    unit : (float, float), default (1.0, 1.0)
        (unitX, unitY), the width and height of one pixel in physical units; each pixel is a
        filled unitX x unitY rectangle.

    Returns
    -------
    numpy.ndarray, structured, shape (labels,)
        One row per label that occurs (label 0 included), in ascending order of the label, with
        the fields (``pandas.DataFrame(result)`` is the table):

        - label : uint64
        - count : uint64, the label's pixels
        - x, y : float64, the centroid, from the outer corner of the first pixel of row 0, in
          the units (x along the columns, y down the rows)
        - orientation : float64, degrees from 0 up to 180: the direction of the minor axis,
          turning from +x towards +y (clockwise on the screen, y pointing down)
        - minor_spread, major_spread : float64, twice the standard deviation of the label's
          area along its minor and its major axis, in the units (a filled ellipse's half axes)

    Raises
    ------
    ValueError
        For a negative label (naming its row and column), an array that is not 2D, or
        'bad unit length.' for a length that is not positive and finite.
    TypeError
        For an array that is not of integers.
    MemoryError
        When the records of the labels cannot be had.

    Examples
    --------
    >>> import numpy as np, shapemeasure
    >>> labels = np.array([[0, 1, 1, 1],
    ...                    [0, 0, 2, 2]], np.uint8)
    >>> table = shapemeasure.label_moments(labels, unit=(0.5, 1.0))
    >>> table['label'], table['count']
    (array([0, 1, 2], dtype=uint64), array([3, 3, 2], dtype=uint64))
    >>> table[1]['x'], table[1]['y'], table[1]['orientation']
    (1.25, 0.5, 90.0)
    """
    return _shapemeasure.label_moments(labels, unit)


def label_hull(labels, selection):
    """The convex outline of the pixels whose labels are selected, as labelhull prints it.

    The vertices (x, y) lie on the grid of pixel corners (pixel (row i, column j) is the square
    from x = j to j + 1 and y = i to i + 1), down the left side from the top-left corner of the
    top selected row, then up the right side, the first vertex not repeated: counter-clockwise
    on the screen, with y pointing down.

    Parameters
    ----------
    labels : numpy.ndarray of int, 2D
        As for `label_moments`.
    selection : str, bytes or iterable of int
        A range list as labelhull's ("3,5-7", "7-", "-3", "-"), whose values reach 65535 for
        types of up to 16 bits and 2^bits - 1 for wider ones; or an iterable of labels, each from
        0 to that limit.

    Returns
    -------
    numpy.ndarray of int64, shape (m, 2)
        The vertices; no selected pixel gives 0 rows.

    Raises
    ------
    ValueError
        'bad range list.', a label out of range, or the array's faults as for `label_moments`.
    TypeError
        For a selection item that is not an integer, or an array that is not of integers.
    MemoryError
        When the outline cannot be had.

    Examples
    --------
    >>> import numpy as np, shapemeasure
    >>> labels = np.array([[0, 3, 0],
    ...                    [3, 3, 3]], np.uint8)
    >>> shapemeasure.label_hull(labels, '3')
    array([[1, 0],
           [0, 1],
           [0, 2],
           [3, 2],
           [3, 1],
           [2, 0]])
    >>> shapemeasure.label_hull(labels, [5]).shape
    (0, 2)
    """
    return _shapemeasure.label_hull(labels, selection)


def label_hulls(labels):
    """The convex outline of every label that occurs, in one pass over the array.

    One pass instead of a `label_hull` call per label, with the same outlines.

    Parameters
    ----------
    labels : numpy.ndarray of int, 2D
        As for `label_moments`.

    Returns
    -------
    dict of int to numpy.ndarray of int64, shape (m, 2)
        For each label that occurs (label 0 included), in ascending order of the label, what
        ``label_hull(labels, [label])`` gives.

    Raises
    ------
    ValueError, TypeError, MemoryError
        As `label_moments` raises them for the array.

    Examples
    --------
    >>> import numpy as np, shapemeasure
    >>> hulls = shapemeasure.label_hulls(np.array([[0, 3, 0],
    ...                                            [3, 3, 3]], np.uint8))
    >>> sorted(hulls), len(hulls[3])
    ([0, 3], 6)
    """
    return _shapemeasure.label_hulls(labels)
