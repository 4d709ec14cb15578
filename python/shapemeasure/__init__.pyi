import os
from typing import Dict, Iterable, Literal, NamedTuple, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Floats = npt.NDArray[np.float64]
_Labels = npt.NDArray[np.integer]

class Box(NamedTuple):
    extents: _Floats
    axes: Optional[_Floats]
    corners: _Floats

class Rectangle(NamedTuple):
    extents: _Floats
    axes: Optional[_Floats]
    corners: _Floats

class Mesh(NamedTuple):
    vertices: _Floats
    faces: npt.NDArray[np.uint32]
    colours: npt.NDArray[np.uint8]

def box(
    points: npt.ArrayLike,
    method: Literal["lis", "sil", "lsi", "sli", "diameter"] = "lis",
    step: float = 1.0,
) -> Box: ...
def rectangle(
    points: npt.ArrayLike,
    method: Literal["sl", "ls", "diameter", "area", "width"] = "sl",
    step: float = 1.0,
) -> Rectangle: ...
def read_mesh(path: _Path) -> Mesh: ...
def read_mesh_points(path: _Path) -> _Floats: ...
def read_label_image(path: _Path) -> npt.NDArray[np.unsignedinteger]: ...
def label_moments(labels: _Labels, unit: Tuple[float, float] = (1.0, 1.0)) -> npt.NDArray[np.void]: ...
def label_hull(
    labels: _Labels, selection: Union[str, bytes, Iterable[int]]
) -> npt.NDArray[np.int64]: ...
def label_hulls(labels: _Labels) -> Dict[int, npt.NDArray[np.int64]]: ...
