#!/usr/bin/python3
"""The Python module's speed: geo_to_utm on 10M points in arrays against
pyproj's Transformer on the same arrays, and tarvola.dask.convert_file on a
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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--points", type=int, default=10_000_000)
    p.add_argument("--file-mb", type=int, default=2000)
    p.add_argument("--scratch", default=tempfile.gettempdir())
    p.add_argument("--bench", default="build/bench/tarvola-bench")
    p.add_argument("--convert", default="build/cli/tarvola-convert")
    a = p.parse_args()

    rng = np.random.default_rng(1)
    lon = rng.uniform(-180, 180, a.points)
    lat = rng.uniform(-80, 84, a.points)
    ours = best(lambda: tarvola.geo_to_utm(lon, lat))
    print(f"geo_to_utm, {a.points} points: {ours:.3f} s ({a.points / ours / 1e6:.1f} M points/s, "
          f"{os.cpu_count()} cores)")
    try:
        from pyproj import Transformer
        # One zone for pyproj (it has no per-point zone): the cost of the
        # projection alone, in its favour.
        t = Transformer.from_crs("EPSG:4326", "EPSG:32633", always_xy=True)
        theirs = best(lambda: t.transform(lon, lat), runs=1)
        print(f"pyproj Transformer, same arrays, one zone: {theirs:.3f} s; tarvola {theirs / ours:.1f}x faster")
    except ImportError:
        print("pyproj not installed (apt-get install python3-pyproj)")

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
