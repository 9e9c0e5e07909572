"""Tarvola: WGS84 longitude/latitude to and from the UTM grid, bit for bit.

The same engine as the Tarvola window and tarvola-convert: numpy arrays of
the engine's own doubles (geo_to_utm, utm_to_geo, check_geo, check_utm), and
whole files converted byte for byte as tarvola-convert converts them
(convert_bytes, convert_file, with tarvola-convert's options as keywords:
--decimal-comma is decimal_comma=True, --lon 3 is lon=3). tarvola.dask
spreads files and data frames over a Dask cluster.
"""

import numpy as np

from ._tarvola import FINDING_KINDS, convert_bytes, convert_file
from . import _tarvola

__all__ = ["geo_to_utm", "utm_to_geo", "check_geo", "check_utm", "convert_bytes", "convert_file",
           "FINDING_KINDS"]


def _floats(name, value):
    a = np.asarray(value)
    if a.dtype.kind not in "fiub":
        raise TypeError(f"{name} must hold numbers, not {a.dtype}")
    return a.astype(np.float64, copy=False)


def _flat(*arrays):
    shaped = np.broadcast_arrays(*arrays)
    return shaped[0].shape, [np.ascontiguousarray(a).ravel() for a in shaped]


def geo_to_utm(lon, lat, *, zone=None, exceptions=False, threads=0):
    """Longitudes and latitudes (degrees, any shape, broadcast) to UTM.

    Returns (zone, easting, northing, south): int16, float64, float64 and
    bool arrays of the broadcast shape; zone 0 and NaN where the input is
    NaN or infinite. zone forces one zone (1 to 60) for every point;
    exceptions gives the Norway and Svalbard exception zones.
    """
    if zone is not None and (int(zone) != zone or not 1 <= int(zone) <= 60):
        raise ValueError("zone is a whole number from 1 to 60")
    if zone is not None and exceptions:
        raise ValueError("exceptions does not combine with zone")
    shape, (lo, la) = _flat(_floats("lon", lon), _floats("lat", lat))
    z, e, n, s = _tarvola._geo_to_utm(lo, la, int(zone or 0), bool(exceptions), int(threads))
    return z.reshape(shape), e.reshape(shape), n.reshape(shape), s.reshape(shape)


def utm_to_geo(easting, northing, zone, south, *, threads=0):
    """Eastings and northings (metres) in zone, southern where south, to
    (longitude, latitude) in degrees; zone and south scalars or arrays."""
    shape, (e, n, z, s) = _flat(_floats("easting", easting), _floats("northing", northing),
                                _floats("zone", zone), np.asarray(south, dtype=bool))
    lon, lat = _tarvola._utm_to_geo(e, n, z, s, int(threads))
    return lon.reshape(shape), lat.reshape(shape)


def check_geo(lon, lat):
    """The run report's judgement of each point: bit k set for FINDING_KINDS[k]."""
    shape, (lo, la) = _flat(_floats("lon", lon), _floats("lat", lat))
    return _tarvola._check_geo(lo, la).reshape(shape)


def check_utm(easting, northing, zone, south):
    """The run report's judgement of each grid point, as check_geo."""
    shape, (e, n, z, s) = _flat(_floats("easting", easting), _floats("northing", northing),
                                _floats("zone", zone), np.asarray(south, dtype=bool))
    return _tarvola._check_utm(e, n, z, s).reshape(shape)
