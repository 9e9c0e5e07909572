"""Whole files and data frames on a Dask cluster, with the Tarvola engine.

convert_file splits a file at record boundaries, has the workers read their
byte ranges from the shared file system, convert them as tarvola-convert does
and write part files beside the output, then joins the parts in order into the
output, atomically: byte for byte what tarvola-convert writes. The bytes do
not travel through the client.
"""

import os

import numpy as np

import tarvola
from . import _tarvola


def _cuts(path, size, block, options, head=0, direction="to-utm"):
    """Where the blocks are cut, and whether the cuts are record starts
    already. Without quotes a record is a line, so each block finds its own
    start from its offset; with quotes a line end may lie inside a quoted
    field, and one pass over the file finds the record starts. No cut falls
    before head: the first block holds the skipped records and the header."""
    offsets = [o for o in range(block, size, block) if o > head]
    if not options.get("quotes"):
        return [0] + offsets + [size], False
    starts = _tarvola._record_starts(path, offsets, direction, **options)
    return [0] + [min(start, size) for start, _ in starts] + [size], True


def _range(path, cuts, exact, i):
    """The bytes of block i: from one record start to the next."""
    if exact:
        return cuts[i], cuts[i + 1]
    return _tarvola._line_start_at(path, cuts[i]), _tarvola._line_start_at(path, cuts[i + 1])


def _around(path, at):
    """A digest of the 4 KiB on each side of byte at: what tells one copy of
    a file from another of the same size."""
    import hashlib

    with open(path, "rb") as f:
        f.seek(max(0, at - 4096))
        return hashlib.blake2b(f.read(8192), digest_size=16).hexdigest()


def _same_file(path, size, digests, cuts, i):
    """Refuses block i where this worker's file is not the client's."""
    import socket

    where = f"worker {socket.gethostname()} (pid {os.getpid()})"
    here = os.path.getsize(path)
    if here != size:
        raise RuntimeError(f"{where}: {path} holds {here} bytes where the client cut {size}: not the same file")
    for k in (i, i + 1):
        if _around(path, cuts[k]) != digests[k]:
            raise RuntimeError(f"{where}: {path} differs from the client's around byte {cuts[k]}: not the same file")


def _sees_the_run(run, path):
    """On a worker before any block: it sees the run's folder (the output's
    folder is shared, not a disk of the client's own) and the input."""
    import socket

    where = f"worker {socket.gethostname()} (pid {os.getpid()})"
    if not os.path.isfile(os.path.join(run, "run")):
        raise RuntimeError(f"{where} does not see the run's folder {run}: the output's folder must be one every "
                           f"worker shares with the client")
    if not os.path.isfile(path):
        raise RuntimeError(f"{where} does not see the input {path}")
    return True


def _convert_block(path, cuts, exact, i, part, direction, options, size=None, digests=None):
    """Block i converted into part: its findings, numbered from the block's
    first line, and the lines it holds. The part is written under another
    name and renamed, so that it is whole or absent."""
    if digests is not None:
        _same_file(path, size, digests, cuts, i)
    start, end = _range(path, cuts, exact, i)
    writing = part + ".tmp"
    if start >= end and i > 0:
        open(writing, "wb").close()  # a record longer than the blocks: the one before holds it
        os.replace(writing, part)
        return [], 0, 0, 0
    findings, lines, records, threads = _tarvola._convert_range(path, start, end, writing, direction, **options)
    os.replace(writing, part)
    # The run's own finding (line 0) once, with the first block.
    return [f for f in findings if i == 0 or f[0] != 0], lines, records, threads


def _lock(folder, name, output):
    """The run's hold on output: a lock file beside it, locked without
    waiting; another run that holds it is writing output now. Returns the
    lock's descriptor and path (None where the file system has no locks)."""
    import errno
    import fcntl

    path = os.path.join(folder, f".{name}.tarvola-lock")
    while True:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            os.close(fd)
            raise RuntimeError(f"another run is writing {output}") from None
        except OSError as e:
            os.close(fd)
            if e.errno in (errno.ENOLCK, errno.ENOTSUP, errno.EOPNOTSUPP):
                return None, None
            raise
        # Locked: but a run that ended may have taken the name away meanwhile.
        try:
            same = os.path.samestat(os.fstat(fd), os.stat(path))
        except FileNotFoundError:
            same = False
        if same:
            return fd, path
        os.close(fd)


def _unlock(fd, path):
    if fd is None:
        return
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    os.close(fd)


def _remove_stale_runs(folder, name, own):
    """Run folders of runs to the same output that ended without cleaning up
    (a killed client): with the lock held, no other run writes there."""
    import shutil

    prefix = f".{name}.tarvola-"
    for entry in os.listdir(folder):
        full = os.path.join(folder, entry)
        if entry.startswith(prefix) and entry != f"{prefix}lock" and full != own and os.path.isdir(full):
            shutil.rmtree(full, ignore_errors=True)


def _block_bytes(blocksize):
    """blocksize as a number of bytes: a whole number above 0, or a text such
    as "64 MiB"."""
    from dask.utils import parse_bytes

    if isinstance(blocksize, str):
        try:
            block = parse_bytes(blocksize)
        except ValueError as e:
            raise ValueError(f"blocksize: {e}") from None
    elif isinstance(blocksize, bool) or not isinstance(blocksize, (int, float, np.integer, np.floating)) \
            or blocksize != int(blocksize):
        raise ValueError(f"blocksize must be a whole number of bytes or a text such as \"64 MiB\", not {blocksize!r}")
    else:
        block = int(blocksize)
    if block <= 0:
        raise ValueError(f"blocksize must be above 0 bytes, not {blocksize!r}")
    return block


def convert_file(path, direction, output, *, client=None, blocksize="64 MiB", **options):
    """Converts path into output on the Dask cluster of client (the current
    one when None), in blocks of about blocksize (tens of MiB suit most
    clusters: a block per worker thread at least, each large enough that its
    start-up is small beside it); options as for tarvola.convert_bytes. The
    output rules are tarvola-convert's (see tarvola.convert_file). Returns the
    summary as tarvola.convert_file's: output, records and lines (summed over
    the blocks), threads (the most any block ran on), findings ((line, kind,
    explanation), in line order), and blocks."""
    from distributed import get_client, wait

    if options.get("detect"):
        raise ValueError("detect is for one file run: give the format's options")
    block = _block_bytes(blocksize)
    path = os.path.abspath(tarvola._path("path", path))
    output = tarvola._path("output", output)
    client = client or get_client()
    # Refused as tarvola-convert refuses it (the input itself, a device or a
    # pipe, a read-only file), before any block runs; the output is created
    # now and named only when every part is in.
    joined = _tarvola._JoinedOutput(path, output)
    import secrets
    import shutil
    import socket
    from concurrent.futures import CancelledError

    folder = os.path.dirname(os.path.abspath(output))
    name = os.path.basename(output)
    try:
        lock, lock_path = _lock(folder, name, output)
    except BaseException:
        joined.discard()
        raise
    # The run's parts in a folder of its own, named by a random token: two
    # runs never share a name, whatever their clients' processes and hosts.
    run = os.path.join(folder, f".{name}.tarvola-{secrets.token_hex(8)}")
    futures, parts = [], []
    try:
        _remove_stale_runs(folder, name, run)
        os.mkdir(run)
        with open(os.path.join(run, "run"), "w") as f:
            f.write(f"{socket.gethostname()} {os.getpid()}\n")
        size = os.path.getsize(path)
        # Every worker sees the run's folder and the input, before any part
        # is written (a folder only the client sees fails here, naming them).
        client.run(_sees_the_run, run, path)
        # The header and the skipped records belong to the first block only;
        # the blocks after it find the fields the header names by number.
        head, columns = _tarvola._records_start(path, direction, **options)
        cuts, exact = _cuts(path, size, block, options, head, direction)
        parts = [os.path.join(run, f"part-{i:06d}") for i in range(len(cuts) - 1)]
        later = dict(options, header=False, skip=None, **columns)
        # Every worker must read the file the client cut: its size, and the
        # bytes around each cut (a stale copy of the same size differs there).
        digests = [_around(path, c) for c in cuts]
        futures = [client.submit(_convert_block, path, cuts, exact, i, parts[i], direction,
                                 options if i == 0 else later, size, digests, pure=False)
                   for i in range(len(parts))]
        results = []
        # Each part joins the output as soon as it and those before it are
        # done, while the later ones are converted; then it goes.
        for future, part in zip(futures, parts):
            try:
                results.append(future.result())
            except CancelledError:
                raise RuntimeError(f"the Dask run to {output} lost its scheduler or workers: "
                                   f"block {len(results)} of {len(parts)} was cancelled") from None
            joined.append(part)
            os.unlink(part)
        joined.commit()
    except BaseException as e:
        joined.discard()
        # Blocks not started are cancelled; those running are waited for a
        # little (they cannot be stopped), then the run's folder goes, so a
        # part written late has nowhere to land.
        if futures:
            try:
                client.cancel([f for f in futures if not f.done()])
                wait(futures, timeout=10)
            except BaseException:
                pass
        shutil.rmtree(run, ignore_errors=True)
        if hasattr(e, "add_note"):
            e.add_note(f"{output} was kept as it was; the run's parts ({run}) were removed")
        raise
    finally:
        shutil.rmtree(run, ignore_errors=True)
        _unlock(lock, lock_path)
    # Line numbers of the whole file: each block's after the lines before it.
    findings, before, records, threads = [], 0, 0, 0
    for block_findings, lines, block_records, block_threads in results:
        findings += [(line + before if line else 0, kind, text) for line, kind, text in block_findings]
        before += lines
        records += block_records
        threads = max(threads, block_threads)
    return {"output": output, "records": records, "lines": before, "threads": threads, "findings": findings,
            "blocks": len(parts)}


def _add_utm(frame, lon, lat, zone, exceptions):
    # The columns themselves: the arrays read nullable ones (Float64, NA) as NaN.
    z, e, n, s = tarvola.geo_to_utm(frame[lon], frame[lat], zone=zone, exceptions=exceptions)
    return frame.assign(zone=z, easting=e, northing=n, south=s)


def geo_to_utm(df, lon="lon", lat="lat", *, zone=None, exceptions=False):
    """A dask.dataframe with zone, easting, northing and south columns added."""
    meta = df._meta.assign(zone=np.int16(0), easting=np.float64(0), northing=np.float64(0), south=False)
    return df.map_partitions(_add_utm, lon, lat, zone, exceptions, meta=meta)


def _add_geo(frame, easting, northing, zone, south):
    z = frame[zone] if isinstance(zone, str) else zone
    s = frame[south].to_numpy() if isinstance(south, str) else south
    lon, lat = tarvola.utm_to_geo(frame[easting], frame[northing], z, s)
    return frame.assign(lon=lon, lat=lat)


def utm_to_geo(df, easting="easting", northing="northing", zone="zone", south="south"):
    """A dask.dataframe with lon and lat columns (degrees) added.

    Parameters
    ----------
    df : dask.dataframe.DataFrame
        The points.
    easting, northing : str
        Their columns (metres).
    zone, south : str or scalar
        The columns of each point's zone (1 to 60) and southern flag, or one
        zone and one flag for every point.

    Examples
    --------
    >>> frame = tarvola.dask.utm_to_geo(dd.from_pandas(pdf, npartitions=2))  # doctest: +SKIP
    """
    meta = df._meta.assign(lon=np.float64(0), lat=np.float64(0))
    return df.map_partitions(_add_geo, easting, northing, zone, south, meta=meta)
