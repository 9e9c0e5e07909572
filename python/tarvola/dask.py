"""Whole files and data frames on a Dask cluster, with the Tarvola engine.

convert_file splits a file at record boundaries, has the workers read their
byte ranges from the shared file system, convert them with convert_bytes and
write part files beside the output, then joins the parts in order into the
output, atomically: byte for byte what tarvola-convert writes. The bytes do
not travel through the client.
"""

import os
import shutil
import tempfile

import numpy as np

import tarvola
from . import _tarvola


def _convert_block(path, start, end, part, direction, options, lines_before, first):
    findings = _tarvola._convert_range(path, start, end, part, direction, **options)
    # Line numbers of the whole file; the run's own finding (line 0) once.
    return [(line + (0 if first else lines_before), kind, text) for line, kind, text in findings
            if first or line != 0]


def convert_file(path, direction, output, *, client=None, blocksize="64 MiB", **options):
    """Converts path into output on the Dask cluster of client (the current
    one when None), in blocks of about blocksize; options as for
    tarvola.convert_bytes. Returns the summary: output, findings
    ((line, kind, explanation), in line order)."""
    from dask.utils import parse_bytes
    from distributed import get_client

    if options.get("detect"):
        raise ValueError("detect is for one file run: give the format's options")
    client = client or get_client()
    size = os.path.getsize(path)
    block = parse_bytes(blocksize) if isinstance(blocksize, str) else int(blocksize)
    offsets = list(range(block, size, block))
    starts = _tarvola._record_starts(path, offsets, bool(options.get("quotes")), str(options.get("delimiter") or ","))
    bounds = [(0, 0)]
    for start, lines in starts:
        if start < size and start > bounds[-1][0]:
            bounds.append((start, lines))
    bounds.append((size, None))
    folder = os.path.dirname(os.path.abspath(output))
    name = os.path.basename(output)
    parts = [os.path.join(folder, f".{name}.part-{os.getpid()}-{i:06d}") for i in range(len(bounds) - 1)]
    # The header and the skipped records belong to the first block only.
    later = dict(options, header=False, skip=None)
    # The workers convert with all cores each unless told otherwise.
    options = dict(options)
    futures = [client.submit(_convert_block, os.path.abspath(path), bounds[i][0], bounds[i + 1][0], parts[i], direction,
                             options if i == 0 else later, bounds[i][1], i == 0, pure=False)
               for i in range(len(parts))]
    try:
        results = client.gather(futures)
        fd, temp = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp", dir=folder)
        try:
            with os.fdopen(fd, "wb") as out:
                for part in parts:
                    with open(part, "rb") as f:
                        shutil.copyfileobj(f, out, 1 << 20)
                out.flush()
                os.fsync(out.fileno())
            if os.path.exists(output):
                shutil.copymode(output, temp)
            else:
                # The mode any new file gets, as tarvola-convert's output has.
                umask = os.umask(0)
                os.umask(umask)
                os.chmod(temp, 0o666 & ~umask)
            os.replace(temp, output)
        except BaseException:
            if os.path.exists(temp):
                os.unlink(temp)
            raise
    finally:
        for part in parts:
            if os.path.exists(part):
                os.unlink(part)
    findings = sorted((f for r in results for f in r), key=lambda f: f[0])
    return {"output": output, "blocks": len(parts), "findings": findings}


def _add_utm(frame, lon, lat, zone, exceptions):
    z, e, n, s = tarvola.geo_to_utm(frame[lon].to_numpy(), frame[lat].to_numpy(), zone=zone, exceptions=exceptions)
    return frame.assign(zone=z, easting=e, northing=n, south=s)


def geo_to_utm(df, lon="lon", lat="lat", *, zone=None, exceptions=False):
    """A dask.dataframe with zone, easting, northing and south columns added."""
    meta = df._meta.assign(zone=np.int16(0), easting=np.float64(0), northing=np.float64(0), south=False)
    return df.map_partitions(_add_utm, lon, lat, zone, exceptions, meta=meta)
