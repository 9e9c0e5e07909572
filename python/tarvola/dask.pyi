# Types of tarvola.dask.
from typing import Any, Optional, Union

import os

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

def convert_file(path: _Path, direction: str, output: _Path, *, client: Any = ..., blocksize: Union[str, int] = ...,
                 **options: Any) -> dict[str, Any]: ...
def geo_to_utm(df: Any, lon: str = ..., lat: str = ..., *, zone: Optional[int] = ..., exceptions: bool = ...) -> Any: ...
def utm_to_geo(df: Any, easting: str = ..., northing: str = ..., zone: Union[str, float] = ...,
               south: Union[str, bool] = ...) -> Any: ...
