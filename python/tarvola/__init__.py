"""Tarvola: WGS84 longitude/latitude to and from the UTM grid, bit for bit.

The same engine as the Tarvola window and tarvola-convert: numpy arrays of
the engine's own doubles (geo_to_utm, utm_to_geo, check_geo, check_utm), and
whole files converted byte for byte as tarvola-convert converts them
(convert_bytes, convert_file, with tarvola-convert's options as keywords:
--decimal-comma is decimal_comma=True, --lon 3 is lon=3). tarvola.dask
spreads files and data frames over a Dask cluster.
"""

import difflib
import enum
import os
import re
from typing import NamedTuple

import numpy as np

from ._tarvola import FINDING_KINDS, __version__
from . import _tarvola
from ._errors import (TarvolaError, TarvolaFileNotFoundError, TarvolaIsADirectoryError,
                      TarvolaPermissionError)

__all__ = ["geo_to_utm", "utm_to_geo", "check_geo", "check_utm", "convert_bytes", "convert_file",
           "to_mgrs", "from_mgrs", "grid_factors", "Factors",
           "FINDING_KINDS", "Finding", "UTM", "Geo", "TarvolaError", "TarvolaFileNotFoundError",
           "TarvolaPermissionError", "TarvolaIsADirectoryError", "__version__"]


class UTM(NamedTuple):
    """geo_to_utm's result; unpacks as (zone, easting, northing, south)."""
    zone: np.ndarray
    easting: np.ndarray
    northing: np.ndarray
    south: np.ndarray


class Geo(NamedTuple):
    """utm_to_geo's result; unpacks as (lon, lat)."""
    lon: np.ndarray
    lat: np.ndarray


class Factors(NamedTuple):
    """grid_factors' result; unpacks as (convergence, scale)."""
    convergence: np.ndarray
    scale: np.ndarray


# The bits of check_geo's and check_utm's masks, by the run report's kinds
# ("outside-utm" is OUTSIDE_UTM); the arrays stay uint8.
Finding = enum.IntFlag("Finding", {k.upper().replace("-", "_"): 1 << i for i, k in enumerate(FINDING_KINDS)})
Finding.__doc__ = "The bits of check_geo's and check_utm's masks, one a finding kind of the run report."


def _into(out, results):
    """results written into out (a tuple of arrays of their shapes), when given."""
    if out is None:
        return results
    if len(out) != len(results):
        raise ValueError(f"out takes {len(results)} arrays, not {len(out)}")
    for name, target, value in zip(results._fields if hasattr(results, "_fields") else range(len(results)),
                                   out, results):
        if not isinstance(target, np.ndarray) or target.shape != value.shape:
            raise ValueError(f"out[{name}] must be an array of shape {value.shape}")
        np.copyto(target, value, casting="same_kind")
    return type(results)(*out) if hasattr(results, "_fields") else tuple(out)


def _python_spelling(message):
    """A message in the command line's words in Python's: --decimal-comma is
    decimal_comma=."""
    return re.sub(r"--([a-z][a-z-]*)", lambda m: m.group(1).replace("-", "_") + "=", message)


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
    """The arrays broadcast to one shape, each one-dimensional for the engine:
    in one dimension the broadcast views themselves (any stride, a scalar's 0),
    read where they lie; else flat copies."""
    shaped = np.broadcast_arrays(*arrays)
    shape = shaped[0].shape
    if len(shape) == 1:
        return shape, shaped
    return shape, [np.ascontiguousarray(a).reshape(-1) for a in shaped]


def geo_to_utm(lon, lat, *, zone=None, exceptions=False, threads=0, out=None):
    """Longitudes and latitudes to UTM zones, eastings and northings.

    Parameters
    ----------
    lon, lat : array_like of float
        Degrees (east and north positive), any shapes that broadcast.
    zone : int, optional
        One zone (1 to 60) for every point; by default each point's own.
    exceptions : bool
        The Norway and Svalbard exception zones.
    threads : int
        Threads to convert on; 0 is one per core for large arrays.
    out : tuple of 4 ndarray, optional
        Arrays of the broadcast shape the results are written into.

    Returns
    -------
    UTM
        (zone, easting, northing, south): int16, float64 (metres), float64
        (metres) and bool arrays of the broadcast shape; zone 0, NaN
        coordinates and south False where the input is NaN, infinite, or
        beyond the globe (check_geo flags these).

    Examples
    --------
    >>> import tarvola
    >>> z, e, n, s = tarvola.geo_to_utm([13.405], [52.52])
    >>> int(z[0]), round(float(e[0]), 3), round(float(n[0]), 3), bool(s[0])
    (33, 391779.259, 5820072.159, False)
    """
    rule = _zone_rule(zone, exceptions)
    shape, (lo, la) = _flat(_floats("lon", lon), _floats("lat", lat))
    z, e, n, s = _tarvola._geo_to_utm(lo, la, rule, bool(exceptions), _threads(threads))
    return _into(out, UTM(z.reshape(shape), e.reshape(shape), n.reshape(shape), s.reshape(shape)))


def utm_to_geo(easting, northing, zone, south, *, threads=0, out=None):
    """UTM eastings and northings to longitudes and latitudes.

    Parameters
    ----------
    easting, northing : array_like of float
        Metres, any shapes that broadcast with zone and south.
    zone : array_like
        Whole numbers from 1 to 60 (anything else raises ValueError), or NaN
        or 0 for no zone (as geo_to_utm gives an off-globe point), which give
        NaN coordinates (check_utm flags them).
    south : array_like of bool
        True/False (or 0/1): the northing carries the southern false northing.
    threads : int
        Threads to convert on; 0 is one per core for large arrays.
    out : tuple of 2 ndarray, optional
        Arrays of the broadcast shape the results are written into.

    Returns
    -------
    Geo
        (lon, lat): float64 arrays of degrees, of the broadcast shape.

    Examples
    --------
    >>> import tarvola
    >>> lon, lat = tarvola.utm_to_geo(391779.259, 5820072.159, 33, False)
    >>> round(float(lon), 7), round(float(lat), 7)
    (13.405, 52.52)
    """
    shape, (e, n, z, s) = _flat(_floats("easting", easting), _floats("northing", northing),
                                _floats("zone", zone), _bools("south", south))
    lon, lat = _tarvola._utm_to_geo(e, n, z, s, _threads(threads))
    return _into(out, Geo(lon.reshape(shape), lat.reshape(shape)))


def check_geo(lon, lat, *, threads=0, out=None):
    """The run report's judgement of each point.

    Parameters
    ----------
    lon, lat : array_like of float
        Degrees, any shapes that broadcast.
    threads : int
        Threads to check on; 0 is one per core for large arrays.
    out : ndarray of uint8, optional
        An array of the broadcast shape the masks are written into.

    Returns
    -------
    ndarray of uint8
        Bit k set for FINDING_KINDS[k] (tarvola.Finding names the bits).

    Examples
    --------
    >>> import tarvola
    >>> tarvola.Finding(int(tarvola.check_geo([200.0], [10.0])[0]))
    <Finding.OUT_OF_RANGE: 16>
    """
    shape, (lo, la) = _flat(_floats("lon", lon), _floats("lat", lat))
    masks = _tarvola._check_geo(lo, la, _threads(threads)).reshape(shape)
    return masks if out is None else _into((out,), (masks,))[0]


def check_utm(easting, northing, zone, south, *, threads=0, out=None):
    """The run report's judgement of each grid point, as check_geo.

    Parameters
    ----------
    easting, northing : array_like of float
        Metres.
    zone : array_like
        Zones (anything but a whole number from 1 to 60 is flagged).
    south : array_like of bool
        Southern northings.
    threads, out
        As for check_geo.

    Returns
    -------
    ndarray of uint8
        Bit k set for FINDING_KINDS[k].
    """
    shape, (e, n, z, s) = _flat(_floats("easting", easting), _floats("northing", northing),
                                _floats("zone", zone), _bools("south", south))
    masks = _tarvola._check_utm(e, n, z, s, _threads(threads)).reshape(shape)
    return masks if out is None else _into((out,), (masks,))[0]


def _zone_rule(zone, exceptions):
    if zone is not None and (isinstance(zone, bool) or not np.isfinite(zone) or int(zone) != zone
                             or not 1 <= int(zone) <= 60):
        raise ValueError("zone is a whole number from 1 to 60")
    if zone is not None and exceptions:
        raise ValueError("exceptions does not combine with zone")
    return int(zone or 0)


def to_mgrs(lon, lat, digits=5, *, zone=None, exceptions=False):
    """MGRS references of points.

    Parameters
    ----------
    lon, lat : array_like of float
        Degrees, any shapes that broadcast.
    digits : int
        Digits each of easting and northing within the 100 km square: 1
        (10 km) to 5 (1 m), truncated.
    zone : int, optional
        One zone for every point; by default each point's own.
    exceptions : bool
        The Norway and Svalbard exception zones.

    Returns
    -------
    ndarray of str
        The references ("33UUU9177920072"), from each point's easting and
        northing as geo_to_utm and a file give them; "" outside 80 S to 84 N
        or beyond the globe.

    Examples
    --------
    >>> import tarvola
    >>> str(tarvola.to_mgrs(13.405, 52.52))
    '33UUU9177920072'
    """
    if isinstance(digits, bool) or not isinstance(digits, (int, np.integer)) or not 1 <= digits <= 5:
        raise ValueError(f"digits is 1 to 5, not {digits!r}")
    shape, (lo, la) = _flat(_floats("lon", lon), _floats("lat", lat))
    refs = _tarvola._to_mgrs(lo, la, int(digits), _zone_rule(zone, exceptions), bool(exceptions))
    return np.array(refs, dtype=str).reshape(shape)


def from_mgrs(refs, *, centre=False):
    """The points of MGRS references.

    Parameters
    ----------
    refs : str or array_like of str
        References: blanks between the parts, letters in either case, 0 to
        5 digit pairs.
    centre : bool
        A reference of fewer digits stands for the centre of its square, not
        its south-west corner.

    Returns
    -------
    Geo
        (lon, lat) in degrees; NaN for a text that is no reference.

    Examples
    --------
    >>> import tarvola
    >>> lon, lat = tarvola.from_mgrs("33UUU9177920072")
    >>> round(float(lon), 5), round(float(lat), 5)
    (13.405, 52.52)
    """
    a = np.asarray(refs, dtype=object)
    lon, lat = _tarvola._from_mgrs([str(r) for r in a.ravel()], bool(centre))
    return Geo(lon.reshape(a.shape), lat.reshape(a.shape))


def grid_factors(lon, lat, *, zone=None, exceptions=False):
    """Grid convergence and point scale of points in their UTM zones.

    Parameters
    ----------
    lon, lat : array_like of float
        Degrees, any shapes that broadcast.
    zone, exceptions
        As for geo_to_utm.

    Returns
    -------
    Factors
        (convergence, scale): float64 arrays; convergence in degrees,
        positive where grid north is east of true north; scale the point
        scale factor, the central 0.9996 included; NaN beyond the globe.

    Examples
    --------
    >>> import tarvola
    >>> c, k = tarvola.grid_factors(13.405, 52.52)
    >>> round(float(c), 6), round(float(k), 7)
    (-1.265859, 0.9997438)
    """
    shape, (lo, la) = _flat(_floats("lon", lon), _floats("lat", lat))
    c, k = _tarvola._grid_factors(lo, la, _zone_rule(zone, exceptions), bool(exceptions))
    return Factors(c.reshape(shape), k.reshape(shape))


def _threads(threads):
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)) or threads < 0:
        raise ValueError(f"threads must be a whole number of 0 or more, not {threads!r}")
    return int(threads)


def convert_bytes(data, direction, **options):
    """The bytes of a whole file converted as tarvola-convert converts them,
    with its options as keywords (--decimal-comma is decimal_comma=True,
    --lon 3 is lon=3, detect=True as --detect). Returns (bytes, findings),
    findings as (line, kind, explanation); raises RuntimeError when the run
    fails, ValueError for options tarvola-convert would refuse."""
    if not isinstance(data, bytes):
        # Bytes-like objects only (bytearray, memoryview, mmap, contiguous
        # byte arrays): bytes(5) would be five NUL bytes, bytes(10**10) 10 GB.
        try:
            data = memoryview(data).tobytes()
        except TypeError:
            raise TypeError(f"data must be bytes-like (bytes, bytearray, memoryview), not {type(data).__name__}") from None
    return _tarvola.convert_bytes(data, direction, **options)


def convert_file(path, direction, output=None, **options):
    """Converts the file path as tarvola-convert does, with its options as
    keywords (see convert_bytes), into output (default: the name with _UTM or
    _GEO), atomically. The output rules are tarvola-convert's: the input
    itself (also through a link), a device, a pipe or a folder, and a
    read-only file are never replaced; through a symbolic link its target is
    replaced and the link stays; a replaced file keeps its mode. Ctrl-C
    stops the run, leaving the earlier output, and raises KeyboardInterrupt.
    Returns the summary: output, records, lines, threads, summary, findings."""
    if output == "-":
        raise ValueError('output="-": a Python run has no standard output to write to; give a file name')
    return _tarvola.convert_file(_path("path", path), direction,
                                 None if output is None else _path("output", output), **options)
