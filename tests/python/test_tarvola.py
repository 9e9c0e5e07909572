"""The Python module against the golden vectors and the command line."""
import csv
import json
import os
import pathlib
import threading

import numpy as np
import pytest

import tarvola


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def j(cell):
    # A text cell; a bare word (ERROR, North) as it stands.
    return json.loads(cell) if cell.startswith('"') else cell


def test_golden_points_through_the_arrays(golden):
    # The engine's doubles, rounded as the texts are, equal the golden texts.
    geo = [r for r in rows(os.path.join(golden, "points.tsv"))
           if r["op"] == "GeoToUTM" and r["dms"] == "0" and j(r["sep"]) == "."]
    plain = [r for r in geo if all(ch in "0123456789.-" for ch in j(r["in1"]) + j(r["in2"]))
             and j(r["in1"]) and j(r["in2"])]
    # Beyond the globe the arrays give no zone and NaN (the texts convert them).
    beyond = [r for r in plain if abs(float(j(r["in1"]))) > 180 or abs(float(j(r["in2"]))) > 90]
    plain = [r for r in plain if r not in beyond]
    assert plain and beyond
    zone, easting, _, _ = tarvola.geo_to_utm([float(j(r["in1"])) for r in beyond], [float(j(r["in2"])) for r in beyond])
    assert (zone == 0).all() and np.isnan(easting).all()
    lon = np.array([float(j(r["in1"])) for r in plain])
    lat = np.array([float(j(r["in2"])) for r in plain])
    zone, easting, northing, south = tarvola.geo_to_utm(lon, lat)
    for i, r in enumerate(plain):
        assert str(int(zone[i])) == j(r["out1"])
        assert round(float(easting[i]), 4) == float(j(r["out2"]))
        assert round(float(northing[i]), 4) == float(j(r["out3"]))
    utm = [r for r in rows(os.path.join(golden, "points.tsv"))
           if r["op"] == "UTMToGeo" and r["dms"] == "0" and j(r["out1"]) != "ERROR"
           and all(j(r[k]).replace(".", "").replace("-", "").isdigit() for k in ("in1", "in2", "in3"))]
    # The arrays take zones 1 to 60 only (the texts convert any number).
    odd = [r for r in utm if not (float(j(r["in3"])).is_integer() and 1 <= float(j(r["in3"])) <= 60)]
    utm = [r for r in utm if r not in odd]
    assert utm and odd
    for r in odd:
        if float(j(r["in3"])) == 0:
            # Zone 0 is geo_to_utm's "no point": NaN, not an error.
            assert np.isnan(tarvola.utm_to_geo(float(j(r["in1"])), float(j(r["in2"])), 0.0, r["south"] == "1")[0])
            continue
        with pytest.raises(ValueError, match="not a whole number from 1 to 60"):
            tarvola.utm_to_geo(float(j(r["in1"])), float(j(r["in2"])), float(j(r["in3"])), r["south"] == "1")
    e = np.array([float(j(r["in1"])) for r in utm])
    n = np.array([float(j(r["in2"])) for r in utm])
    z = np.array([float(j(r["in3"])) for r in utm])
    s = np.array([r["south"] == "1" for r in utm])
    lon, lat = tarvola.utm_to_geo(e, n, z, s)
    for i, r in enumerate(utm):
        assert round(float(lat[i]), 7) == float(j(r["out1"]))
        assert round(float(lon[i]), 7) == float(j(r["out2"]))


def manifest_options(r):
    to_utm = r["direction"] == "geo2utm"
    o = {"header": r["ignore_first_row"] == "1", "lead": r["skip_lead"] == "1", "dms": r["dms"] == "1"}
    o["lat_first" if to_utm else "north_first"] = r["coord_order"].endswith("1")
    if not to_utm:
        o["zone"] = json.loads(r["zone_text"]) if r["zone_text"] else ""
        o["south"] = r["south"] == "1"
    return ("to-utm" if to_utm else "to-geo"), o


def test_golden_batch_files_through_convert_bytes(golden):
    batch = os.path.join(golden, "batch")
    cases = [r for r in rows(os.path.join(batch, "MANIFEST.tsv")) if not r["expected"].startswith("ERROR")]
    assert cases
    for r in cases:
        direction, options = manifest_options(r)
        data, expected = (pathlib.Path(batch, r[k]).read_bytes() for k in ("input", "expected"))
        out, _ = tarvola.convert_bytes(data, direction, **options)
        assert out == expected, r["id"]


def format_kwargs(words):
    options, i = {}, 1
    flags = {"--quotes", "--decimal-comma", "--header", "--utf8", "--west-positive", "--wrap-longitude", "--south",
             "--lead", "--dms"}
    while i < len(words):
        key = words[i][2:].replace("-", "_")
        if words[i] in flags:
            options[key] = True
            i += 1
        else:
            value = words[i + 1]
            options[key] = int(value) if value.isdigit() else value
            i += 2
    return words[0], options


def test_format_samples_through_convert_bytes(golden):
    formats = os.path.join(golden, "formats")
    with open(os.path.join(formats, "manifest.json")) as f:
        cases = json.load(f)
    for c in cases:
        direction, options = format_kwargs(c["options"].split(" "))
        data, expected = (pathlib.Path(formats, c[k]).read_bytes() for k in ("input", "output"))
        out, findings = tarvola.convert_bytes(data, direction, **options)
        assert out == expected, c["case"]
        assert [[line, kind] for line, kind, _ in findings] == c["findings"], c["case"]


def test_broadcasting_dtypes_and_nan():
    zone, easting, northing, south = tarvola.geo_to_utm(np.array([[105.0], [151.2093]]), np.array([0.0, -33.8688]))
    assert zone.shape == (2, 2) and zone.dtype == np.int16 and south.dtype == bool
    assert easting.dtype == np.float64 and northing.dtype == np.float64
    assert zone[0, 0] == 48 and easting[0, 0] == 500000.0 and south[1, 1]
    with pytest.raises(TypeError):
        tarvola.geo_to_utm(np.array(["a"]), np.array([1.0]))
    with pytest.raises(ValueError):
        tarvola.geo_to_utm([1.0, 2.0], [1.0, 2.0, 3.0])
    zone, easting, northing, south = tarvola.geo_to_utm([np.nan, np.inf, 10.0], [1.0, 1.0, np.nan])
    assert list(zone) == [0, 0, 0] and np.isnan(easting).all() and np.isnan(northing).all()
    masks = tarvola.check_geo([np.nan, 10.0, 10.0], [1.0, 95.0, 50.0])
    kinds = tarvola.FINDING_KINDS
    assert masks[0] & (1 << kinds.index("out-of-range"))
    assert masks[1] & (1 << kinds.index("out-of-range"))
    assert masks[2] == 0
    grid = tarvola.check_utm([50000.0, 500000.0], [5000000.0, 5000000.0], 33, False)
    assert grid[0] & (1 << kinds.index("outside-utm")) and grid[1] == 0
    lon, lat = tarvola.utm_to_geo(500000.0, [0.0, 10000000.0], 48, [False, True])
    assert list(lon) == [105.0, 105.0]
    # A forced zone and the exceptions.
    assert tarvola.geo_to_utm(12.01, 50.0, zone=32)[0] == 32
    assert tarvola.geo_to_utm(5.0, 60.0, exceptions=True)[0] == 32


def test_the_gil_is_released_while_converting():
    lon = np.linspace(-179.0, 179.0, 4_000_000)
    lat = np.linspace(-79.0, 83.0, 4_000_000)
    ticks = []
    done = threading.Event()

    def tick():
        while not done.is_set():
            ticks.append(1)

    t = threading.Thread(target=tick)
    t.start()
    before = len(ticks)
    tarvola.geo_to_utm(lon, lat, threads=1)
    during = len(ticks) - before
    done.set()
    t.join()
    assert during > 100


def test_convert_file_and_options_as_keywords(tmp_path):
    p = tmp_path / "pts.csv"
    p.write_bytes(b"Nr;Lat;Lon\r\n1;50,941278;6,958281\r\n2;x;6\r\n")
    summary = tarvola.convert_file(str(p), "to-utm", delimiter=";", decimal_comma=True, header=True, lon="Lon",
                                   lat="Lat")
    assert summary["output"] == str(tmp_path / "pts_UTM.csv")
    assert (tmp_path / "pts_UTM.csv").read_bytes().startswith(b"zone;Nr;northing;easting\r\n32;1;5645279,727;")
    assert [(line, kind) for line, kind, _ in summary["findings"]] == [(3, "not-a-number")]
    with pytest.raises(ValueError):
        tarvola.convert_bytes(b"1,2\r\n", "to-utm", delimiter="x")
    with pytest.raises(ValueError):
        tarvola.convert_bytes(b"1,2\r\n", "sideways")
    with pytest.raises(RuntimeError):
        tarvola.convert_file(str(tmp_path / "missing.csv"), "to-utm")


def test_many_threads_convert_every_point_as_one_does():
    # 100 001 points do not split evenly over the threads: the last ones too.
    rng = np.random.default_rng(3)
    lon, lat = rng.uniform(-180, 180, 100_001), rng.uniform(-80, 84, 100_001)
    many, one = tarvola.geo_to_utm(lon, lat), tarvola.geo_to_utm(lon, lat, threads=1)
    for a, b in zip(many, one):
        assert np.array_equal(a, b)
    zone, easting, northing, south = one
    back_many = tarvola.utm_to_geo(easting, northing, zone, south)
    back_one = tarvola.utm_to_geo(easting, northing, zone, south, threads=1)
    for a, b in zip(back_many, back_one):
        assert np.array_equal(a, b)


def test_detect_as_the_command_line_detects(tmp_path, convert_program):
    import subprocess
    data = b"Nr;Name;Breite;Laenge\r\n1;Dom;50,941278;6,958281\r\n2;Hafen;53,5438;9,9661\r\n"
    (tmp_path / "semi.csv").write_bytes(data)
    ran = subprocess.run([convert_program, "to-utm", "--detect", "-o", "-", str(tmp_path / "semi.csv")],
                         capture_output=True, check=True)
    assert ran.stdout.startswith(b"zone;Nr;Name;northing;easting\r\n32;1;Dom;5645279,727;")
    assert tarvola.convert_bytes(data, "to-utm", detect=True)[0] == ran.stdout
    # Options given beside it win.
    out, _ = tarvola.convert_bytes(data, "to-utm", detect=True, line_ends="lf")
    assert out == ran.stdout.replace(b"\r\n", b"\n")
    summary = tarvola.convert_file(str(tmp_path / "semi.csv"), "to-utm", detect=True)
    assert (tmp_path / "semi_UTM.csv").read_bytes() == ran.stdout
    assert summary["findings"] == []
    with pytest.raises(RuntimeError, match="reads two ways"):
        tarvola.convert_bytes(b"10.5,20.25\r\n11.5,21.25\r\n", "to-utm", detect=True)


def test_convert_bytes_raises_rather_than_return_less():
    # With a file size limit the output cannot be written whole: an error,
    # never fewer records.
    import subprocess
    import sys
    script = (
        "import resource, tarvola\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (512 * 512, 512 * 512))\n"
        "data = b''.join(b'%d,500000,%d\\r\\n' % (i, 1000 + i) for i in range(40000))\n"
        "try:\n"
        "    out, _ = tarvola.convert_bytes(data, 'to-geo', lead=True, zone=33)\n"
        "    print('returned', out.count(b'\\n'))\n"
        "except RuntimeError as e:\n"
        "    print('raised', e)\n")
    ran = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         env=dict(os.environ), timeout=120)
    assert ran.stdout.startswith("raised"), ran.stdout + ran.stderr
    assert "File too large" in ran.stdout


def test_values_the_arrays_refuse_or_mark():
    priv = tarvola._tarvola
    # Lengths that differ never reach the engine.
    with pytest.raises(ValueError):
        priv._utm_to_geo(np.zeros(100000), np.zeros(1), np.zeros(1), np.zeros(1, bool), 0)
    with pytest.raises(ValueError):
        priv._check_geo(np.zeros(10**6), np.zeros(1), 0)
    with pytest.raises(ValueError):
        priv._check_utm(np.zeros(3), np.zeros(3), np.zeros(3), np.zeros(2, bool), 0)
    # Beyond the globe: zone 0 and NaN, flagged; 180 keeps the rules' zone.
    lon = np.array([200000., 1e6, 1e308, 2.0**62, 540.0, -181.0, 180.0, 10.0])
    lat = np.array([0.0] * 7 + [95.0])
    zone, easting, northing, south = tarvola.geo_to_utm(lon, lat)
    assert list(zone) == [0] * 6 + [61, 0]
    assert np.isnan(easting[[0, 1, 2, 3, 4, 5, 7]]).all() and np.isfinite(easting[6])
    out_of_range = 1 << tarvola.FINDING_KINDS.index("out-of-range")
    assert all(m & out_of_range for m in tarvola.check_geo(lon, lat)[[0, 1, 2, 3, 4, 5, 7]])
    # Zones are whole numbers 1 to 60, or NaN for none; south is boolean.
    for bad in (61, -5, 33.5):
        with pytest.raises(ValueError, match="1 to 60"):
            tarvola.utm_to_geo(500000.0, 0.0, bad, False)
    # Zone 0 is geo_to_utm's "no point": a round trip keeps every row as NaN.
    back = tarvola.utm_to_geo(*[tarvola.geo_to_utm([16.37, np.nan], [48.2, 1.0])[k] for k in (1, 2, 0, 3)])
    assert abs(back[0][0] - 16.37) < 1e-9 and np.isnan(back[0][1]) and np.isnan(back[1][1])
    lon, lat = tarvola.utm_to_geo([500000.0, 500000.0], [0.0, 0.0], [np.nan, 48], False)
    assert np.isnan(lon[0]) and np.isnan(lat[0]) and lon[1] == 105.0
    for bad in ("False", np.nan, [0.5]):
        with pytest.raises(TypeError, match="south"):
            tarvola.utm_to_geo(500000.0, 0.0, 48, bad)
    assert tarvola.utm_to_geo(500000.0, 0.0, 48, 1)[0] == 105.0
    with pytest.raises(ValueError):
        tarvola.geo_to_utm(1.0, 1.0, zone=np.nan)


def test_a_forced_zone_across_the_antimeridian():
    # Against PROJ's values; back to the same meridian, within -180 .. 180.
    one = tarvola.geo_to_utm(179.5, 45.0, zone=1)
    sixty = tarvola.geo_to_utm(-179.5, 45.0, zone=60)
    zone, easting, northing, south = (np.concatenate([np.ravel(a), np.ravel(b)]) for a, b in zip(one, sixty))
    assert list(zone) == [1, 60]
    assert np.allclose(easting, [224146.2710, 775853.7290], atol=1e-3)
    assert np.allclose(northing, [4988911.8386, 4988911.8386], atol=1e-3)
    assert not tarvola.check_utm(easting, northing, zone, south).any()
    lon, lat = tarvola.utm_to_geo(easting, northing, zone, south)
    assert np.allclose(lon, [179.5, -179.5], atol=1e-9) and np.allclose(lat, 45.0, atol=1e-9)
    assert tarvola.to_mgrs(179.5, 45.0, zone=1) == ["1TBK2414688911"]
    assert np.allclose(tarvola.from_mgrs(["60TYQ7585388911"])[0], -179.5000097, atol=1e-7)


def test_pandas_nullable_columns_read_na_as_nan():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"lon": pd.array([105.0, None], dtype="Float64"),
                          "lat": pd.array([0, 1], dtype="Int64")})
    zone, easting, _, _ = tarvola.geo_to_utm(frame.lon, frame.lat)
    assert list(zone) == [48, 0] and easting[0] == 500000.0 and np.isnan(easting[1])


@pytest.mark.parametrize("call, error, says", [
    # A value that looks like an option is the value.
    (lambda: tarvola.convert_bytes(b"-- x\r\n105,0\r\n", "to-utm", comment="--"), None, b"-- x\r\n48,500000,0,\r\n"),
    (lambda: tarvola.convert_bytes(b"105,0\r\n", "to-utm", delimiter=""), ValueError, "delimiter"),
    (lambda: tarvola.convert_bytes(b"105,0\r\n", "to-utm", output="x.csv"), ValueError, "output"),
    (lambda: tarvola.convert_bytes(b"105,0\r\n", "to-utm", help=True), TypeError,
     "no keyword help= for to-utm; the keywords are header=, lead=, lat_first="),
    (lambda: tarvola.convert_bytes(b"105,0\r\n", "to-utm", delimeter=";"), TypeError, "no keyword delimeter="),
    (lambda: tarvola.convert_bytes(b"105,0\r\n", "to-utm", lead="yes"), TypeError, "lead= takes True or False"),
    (lambda: tarvola.convert_bytes(b"105,0\r\n", "to-utm", decimal_comma=True), ValueError,
     "decimal_comma= needs another delimiter="),
    (lambda: tarvola.convert_file("pts.csv\x00x", "to-utm"), ValueError, "null byte"),
    (lambda: tarvola.convert_bytes(b"x,y\n1,2\n", "to-utm", header=True, lon="Lon", lat="Lat"), RuntimeError,
     'The input file <bytes> has no field "Lon"; its header\'s fields are "x", "y".'),
    (lambda: tarvola.convert_bytes(b"105,0\r\n", "to-utm", out_of_range=""), ValueError, "needs a value"),
    (lambda: tarvola.convert_bytes(5, "to-utm"), TypeError, "bytes-like"),
    (lambda: tarvola.convert_file("pts.csv", "to-utm", "-"), ValueError, "no standard output"),
    # One field for two coordinates (2027-01-05).
    (lambda: tarvola.convert_bytes(b"A,15.5,52.3\n", "to-utm", lon=2, lat=2), ValueError, "name one field"),
    (lambda: tarvola.convert_bytes(b"lon,lat\n15.5,52.3\n", "to-utm", header=True, lon=2, lat="lat"), RuntimeError,
     "name one field"),
])
def test_options_and_names_as_the_command_line_takes_them(call, error, says):
    # (the order box under either name, in either direction, first)
    assert tarvola.convert_bytes(b"0,105\r\n", "to-utm", north_first=True)[0] == b"48,0,500000,\r\n"
    assert tarvola.convert_bytes(b"0,500000\r\n", "to-geo", zone=48, lat_first=True)[0] == b", 0, 105,\r\n"
    if error is None:
        assert call()[0] == says
    else:
        with pytest.raises(error, match=says) as raised:
            call()
        assert "This should be caught" not in str(raised.value)


def _interrupted(script, *args, after):
    """Runs script in a Python of its own, sends SIGINT `after` seconds after
    it prints "start", and gives what it printed once it has ended, which
    must be within a second of the signal."""
    import signal
    import subprocess
    import sys
    import time
    run = subprocess.Popen([sys.executable, "-c", script, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, env=dict(os.environ))
    assert run.stdout.readline() == "start\n"
    time.sleep(after)
    run.send_signal(signal.SIGINT)
    sent = time.monotonic()
    out, err = run.communicate(timeout=60)
    assert time.monotonic() - sent < 1.0
    return out, err


def test_ctrl_c_stops_a_file_run_and_keeps_the_earlier_output(tmp_path):
    chunk = "".join(f"{i},{-179 + i * 3.5e-5:.7f},{-79 + i * 1.6e-5:.7f},12.5,CODE\r\n" for i in range(100_000))
    with open(tmp_path / "big.csv", "w", newline="") as f:
        for _ in range(40):
            f.write(chunk)
    (tmp_path / "big_UTM.csv").write_bytes(b"earlier")
    out, err = _interrupted("import sys, tarvola\n"
                            "print('start', flush=True)\n"
                            "tarvola.convert_file(sys.argv[1], 'to-utm', lead=True, threads=1)\n"
                            "print('finished', flush=True)\n", str(tmp_path / "big.csv"), after=0.5)
    assert "KeyboardInterrupt" in err and "finished" not in out
    assert (tmp_path / "big_UTM.csv").read_bytes() == b"earlier"
    assert sorted(os.listdir(tmp_path)) == ["big.csv", "big_UTM.csv"]


def test_ctrl_c_stops_the_arrays():
    out, err = _interrupted("import numpy as np, tarvola\n"
                            "lon = np.full(60_000_000, 16.37); lat = np.full(60_000_000, 48.21)\n"
                            "print('start', flush=True)\n"
                            "tarvola.geo_to_utm(lon, lat, threads=1)\n"
                            "print('finished', flush=True)\n", after=0.3)
    assert "KeyboardInterrupt" in err and "finished" not in out


def test_errors_keep_what_they_say_when_pickled(tmp_path):
    # As Dask brings a worker's error back (2027-01-05).
    import errno
    import pickle

    with pytest.raises(FileNotFoundError) as raised:
        tarvola.convert_file(str(tmp_path / "missing.csv"), "to-utm")
    back = pickle.loads(pickle.dumps(raised.value))
    assert type(back) is type(raised.value) and isinstance(back, tarvola.TarvolaError)
    assert (back.errno, back.kind, back.path, str(back)) == (errno.ENOENT, raised.value.kind, raised.value.path,
                                                               str(raised.value))
    assert back.strerror == os.strerror(errno.ENOENT) and str(back).count(back.strerror) <= 1
    with pytest.raises(tarvola.TarvolaError) as failed:
        tarvola.convert_bytes(b"x,1\r\n", "to-utm", bad_lines="stop")
    again = pickle.loads(pickle.dumps(failed.value))
    assert (again.kind, again.line, str(again)) == (failed.value.kind, failed.value.line, str(failed.value))
