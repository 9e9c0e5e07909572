#!/usr/bin/python3
"""The Python module's speed: geo_to_utm and utm_to_geo on 10M points in
arrays against pyproj's Transformer on the same arrays, one thread against
one thread and every core against a pool of one process a core, and tarvola.dask.convert_file on a
large file with a scheduler and 1 to 3 worker processes against
tarvola-convert on the same file.

    PYTHONPATH=build/python bench/python_bench.py [--points N] [--file-mb MB] [--scratch DIR]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import tarvola
import tarvola.dask


def best(f, runs=3):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def _pyproj(args):
    """pyproj's Transformer, zone 33 north (a southern northing given with its
    false northing taken off), forward or inverse, in the calling process."""
    from pyproj import Transformer
    forward, x, y = args
    t = Transformer.from_crs("EPSG:4326", "EPSG:32633", always_xy=True)
    return t.transform(x, y) if forward else t.transform(x, y, direction="INVERSE")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--points", type=int, default=10_000_000)
    p.add_argument("--file-mb", type=int, default=2000)
    p.add_argument("--scratch", default=tempfile.gettempdir())
    p.add_argument("--bench", default="build/bench/tarvola-bench")
    p.add_argument("--convert", default="build/cli/tarvola-convert")
    a = p.parse_args()

    rng = np.random.default_rng(1)
    cores = os.cpu_count()
    # One zone for pyproj (it has no per-point zone): the cost of the
    # projection alone, in its favour; the same points for Tarvola.
    lon = rng.uniform(9.0, 21.0, a.points)
    lat = rng.uniform(-80, 84, a.points)
    zone = np.full(a.points, 33.0)
    e, n = tarvola.geo_to_utm(lon, lat, zone=33)[1:3]
    south = lat < 0
    runs = {
        "geo_to_utm": (lambda threads: tarvola.geo_to_utm(lon, lat, zone=33, threads=threads)),
        "utm_to_geo": (lambda threads: tarvola.utm_to_geo(e, n, zone, south, threads=threads)),
    }
    ours = {}
    for name, run in runs.items():
        ours[name] = (best(lambda: run(1)), best(lambda: run(0)))
        print(f"{name}, {a.points} points: one thread {ours[name][0]:.3f} s, {cores} cores {ours[name][1]:.3f} s "
              f"({a.points / ours[name][1] / 1e6:.1f} M points/s)")
    try:
        import pyproj  # noqa: F401
    except ImportError:
        print("pyproj not installed (apt-get install python3-pyproj)")
    else:
        # Like with like: pyproj's Transformer on one thread against Tarvola
        # on one thread, and in a pool of one process a core against Tarvola
        # on every core.
        import multiprocessing
        with multiprocessing.get_context("fork").Pool(cores) as pool:
            for name, args in (("geo_to_utm", (True, lon, lat)), ("utm_to_geo", (False, e, n + np.where(south, -1e7, 0)))):
                one = best(lambda: _pyproj(args), runs=1)
                pieces = [(args[0], x, y) for x, y in zip(np.array_split(args[1], cores), np.array_split(args[2], cores))]
                pool.map(_pyproj, pieces[:1])  # each worker imports pyproj before the clock starts
                pool.map(_pyproj, pieces)
                all_ = best(lambda: pool.map(_pyproj, pieces), runs=1)
                print(f"pyproj Transformer {name}, one zone: one thread {one:.3f} s (Tarvola {one / ours[name][0]:.2f}x "
                      f"its speed), {cores} processes {all_:.3f} s (Tarvola on {cores} cores {all_ / ours[name][1]:.2f}x)")

    from distributed import Client, LocalCluster
    with tempfile.TemporaryDirectory(dir=a.scratch) as d:
        path = os.path.join(d, "big.csv")
        n = a.file_mb * 1_000_000 // 42
        subprocess.run([a.bench, "generate", "geo", str(n), path], check=True)
        size = os.path.getsize(path) / 1e6
        t = time.perf_counter()
        subprocess.run([a.convert, "to-utm", "--lead", "-q", "-o", os.path.join(d, "cli.csv"), path], check=True)
        cli = time.perf_counter() - t
        print(f"tarvola-convert, {size:.0f} MB: {cli:.2f} s")
        for workers in (1, 2, 3):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                              dashboard_address=None, silence_logs=40) as cluster, Client(cluster) as client:
                t = time.perf_counter()
                tarvola.dask.convert_file(path, "to-utm", os.path.join(d, "dask.csv"), client=client, lead=True)
                took = time.perf_counter() - t
            same = open(os.path.join(d, "dask.csv"), "rb").read() == open(os.path.join(d, "cli.csv"), "rb").read() \
                if size < 3000 else "not compared"
            print(f"tarvola.dask.convert_file, {workers} workers: {took:.2f} s ({took / cli:.2f}x tarvola-convert), "
                  f"same bytes: {same}")
            os.unlink(os.path.join(d, "dask.csv"))


if __name__ == "__main__":
    sys.exit(main())
