"""Tarvola: WGS84 longitude/latitude to and from the UTM grid, bit for bit.

The same engine as the Tarvola window and tarvola-convert: numpy arrays of
the engine's own doubles (geo_to_utm, utm_to_geo, check_geo, check_utm), and
whole files converted byte for byte as tarvola-convert converts them
(convert_bytes, convert_file, with tarvola-convert's options as keywords:
--decimal-comma is decimal_comma=True, --lon 3 is lon=3). tarvola.dask
spreads files and data frames over a Dask cluster.
"""

import os

import numpy as np

from ._tarvola import FINDING_KINDS
from . import _tarvola

__all__ = ["geo_to_utm", "utm_to_geo", "check_geo", "check_utm", "convert_bytes", "convert_file",
           "FINDING_KINDS"]


def _path(name, value):
    """A file name as the engine takes it: str, bytes or os.PathLike; a NUL
    byte, which would cut the name short, is refused as open() refuses it."""
    p = os.fspath(value)
    if ("\0" if isinstance(p, str) else b"\0") in p:
        raise ValueError(f"{name}: embedded null byte")
    return p


def _floats(name, value):
    # pandas' nullable columns (Float64, Int64) hold NA where a value is
    # missing: read as NaN, as a float column has it.
    if hasattr(value, "to_numpy") and getattr(value, "dtype", None) is not None \
            and not isinstance(value.dtype, np.dtype):
        try:
            value = value.to_numpy(dtype=np.float64, na_value=np.nan)
        except (TypeError, ValueError):
            pass
    a = np.asarray(value)
    if a.dtype.kind not in "fiub":
        raise TypeError(f"{name} must hold numbers, not {a.dtype}")
    return a.astype(np.float64, copy=False)


def _bools(name, value):
    """True/False, or the numbers 0 and 1; not any object that is truthy
    (the text "False" and NaN would read as southern)."""
    a = np.asarray(value)
    if a.dtype == bool:
        return a
    if a.dtype.kind in "iu" and np.isin(a, (0, 1)).all():
        return a.astype(bool)
    raise TypeError(f"{name} must be True/False (or 0/1), not {a.dtype}")


def _flat(*arrays):
    shaped = np.broadcast_arrays(*arrays)
    return shaped[0].shape, [np.ascontiguousarray(a).ravel() for a in shaped]


def geo_to_utm(lon, lat, *, zone=None, exceptions=False, threads=0):
    """Longitudes and latitudes (degrees, any shape, broadcast) to UTM.

    Returns (zone, easting, northing, south): int16, float64, float64 and
    bool arrays of the broadcast shape; zone 0, NaN coordinates and south
    False where the input is NaN, infinite, or beyond the globe (a longitude
    beyond +-180 or a latitude beyond +-90; check_geo flags these).
    zone forces one zone (1 to 60) for every point; exceptions gives the
    Norway and Svalbard exception zones.
    """
    if zone is not None and (isinstance(zone, bool) or not np.isfinite(zone) or int(zone) != zone
                             or not 1 <= int(zone) <= 60):
        raise ValueError("zone is a whole number from 1 to 60")
    if zone is not None and exceptions:
        raise ValueError("exceptions does not combine with zone")
    shape, (lo, la) = _flat(_floats("lon", lon), _floats("lat", lat))
    z, e, n, s = _tarvola._geo_to_utm(lo, la, int(zone or 0), bool(exceptions), int(threads))
    return z.reshape(shape), e.reshape(shape), n.reshape(shape), s.reshape(shape)


def utm_to_geo(easting, northing, zone, south, *, threads=0):
    """Eastings and northings (metres) in zone, southern where south, to
    (longitude, latitude) in degrees; zone and south scalars or arrays.

    A zone is a whole number from 1 to 60 (anything else raises ValueError),
    or NaN for no zone, which gives NaN coordinates (check_utm flags it);
    south is True/False (or 0/1)."""
    shape, (e, n, z, s) = _flat(_floats("easting", easting), _floats("northing", northing),
                                _floats("zone", zone), _bools("south", south))
    lon, lat = _tarvola._utm_to_geo(e, n, z, s, int(threads))
    return lon.reshape(shape), lat.reshape(shape)


def check_geo(lon, lat):
    """The run report's judgement of each point: bit k set for FINDING_KINDS[k]."""
    shape, (lo, la) = _flat(_floats("lon", lon), _floats("lat", lat))
    return _tarvola._check_geo(lo, la).reshape(shape)


def check_utm(easting, northing, zone, south):
    """The run report's judgement of each grid point, as check_geo."""
    shape, (e, n, z, s) = _flat(_floats("easting", easting), _floats("northing", northing),
                                _floats("zone", zone), _bools("south", south))
    return _tarvola._check_utm(e, n, z, s).reshape(shape)


def convert_bytes(data, direction, **options):
    """The bytes of a whole file converted as tarvola-convert converts them,
    with its options as keywords (--decimal-comma is decimal_comma=True,
    --lon 3 is lon=3, detect=True as --detect). Returns (bytes, findings),
    findings as (line, kind, explanation); raises RuntimeError when the run
    fails, ValueError for options tarvola-convert would refuse."""
    return _tarvola.convert_bytes(bytes(data) if not isinstance(data, bytes) else data, direction, **options)


def convert_file(path, direction, output=None, **options):
    """Converts the file path as tarvola-convert does, with its options as
    keywords (see convert_bytes), into output (default: the name with _UTM or
    _GEO), atomically. The output rules are tarvola-convert's: the input
    itself (also through a link), a device, a pipe or a folder, and a
    read-only file are never replaced; through a symbolic link its target is
    replaced and the link stays; a replaced file keeps its mode. Ctrl-C
    stops the run, leaving the earlier output, and raises KeyboardInterrupt.
    Returns the summary: output, records, lines, threads, summary, findings."""
    return _tarvola.convert_file(_path("path", path), direction,
                                 None if output is None else _path("output", output), **options)
