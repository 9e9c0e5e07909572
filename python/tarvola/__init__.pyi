# Types of the tarvola package (the compiled module's functions included).
import enum
import os
from typing import Any, NamedTuple, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

__version__: str
FINDING_KINDS: tuple[str, ...]

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Numbers = npt.ArrayLike

class UTM(NamedTuple):
    zone: npt.NDArray[np.int16]
    easting: npt.NDArray[np.float64]
    northing: npt.NDArray[np.float64]
    south: npt.NDArray[np.bool_]

class Geo(NamedTuple):
    lon: npt.NDArray[np.float64]
    lat: npt.NDArray[np.float64]

class Factors(NamedTuple):
    convergence: npt.NDArray[np.float64]
    scale: npt.NDArray[np.float64]

def to_mgrs(lon: _Numbers, lat: _Numbers, digits: int = ..., *, zone: Optional[int] = ...,
            exceptions: bool = ...) -> npt.NDArray[np.str_]: ...
def from_mgrs(refs: Union[str, Sequence[str], npt.NDArray[Any]], *, centre: bool = ...) -> Geo: ...
def grid_factors(lon: _Numbers, lat: _Numbers, *, zone: Optional[int] = ..., exceptions: bool = ...) -> Factors: ...

class Finding(enum.IntFlag):
    SHORT_LINE: int
    HEMISPHERE_LETTER: int
    NOT_A_NUMBER: int
    NOT_DMS: int
    OUT_OF_RANGE: int
    OUTSIDE_UTM: int
    HEADER_IS_DATA: int
    UNCLOSED_QUOTE: int
    NOT_MGRS: int

class TarvolaError(RuntimeError):
    kind: Optional[str]
    path: Optional[str]
    line: Optional[int]
    errno: Optional[int]
    def __init__(self, message: str, kind: Optional[str] = ..., path: Optional[str] = ..., line: Optional[int] = ...,
                 errno: Optional[int] = ...) -> None: ...

class TarvolaFileNotFoundError(TarvolaError, FileNotFoundError): ...
class TarvolaPermissionError(TarvolaError, PermissionError): ...
class TarvolaIsADirectoryError(TarvolaError, IsADirectoryError): ...

def geo_to_utm(lon: _Numbers, lat: _Numbers, *, zone: Optional[int] = ..., exceptions: bool = ...,
               threads: int = ..., out: Optional[Sequence[npt.NDArray[Any]]] = ...) -> UTM: ...
def utm_to_geo(easting: _Numbers, northing: _Numbers, zone: _Numbers, south: _Numbers, *, threads: int = ...,
               out: Optional[Sequence[npt.NDArray[Any]]] = ...) -> Geo: ...
def check_geo(lon: _Numbers, lat: _Numbers, *, threads: int = ...,
              out: Optional[npt.NDArray[np.uint8]] = ...) -> npt.NDArray[np.uint8]: ...
def check_utm(easting: _Numbers, northing: _Numbers, zone: _Numbers, south: _Numbers, *, threads: int = ...,
              out: Optional[npt.NDArray[np.uint8]] = ...) -> npt.NDArray[np.uint8]: ...
def convert_bytes(data: Union[bytes, bytearray, memoryview], direction: str,
                  **options: Any) -> tuple[bytes, list[tuple[int, str, str]]]: ...
def convert_file(path: _Path, direction: str, output: Optional[_Path] = ..., **options: Any) -> dict[str, Any]: ...
