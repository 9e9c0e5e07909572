# The package as a Python user meets it: its version, the exceptions of a
# failed run, out= and strided inputs, the named results and the finding
# flags, the README's Python examples as scripts, and its type stubs.
import errno
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import tarvola

ROOT = Path(__file__).resolve().parents[2]


def _env():
    """The environment for a Python of its own: this tarvola first on its path."""
    here = os.path.dirname(os.path.dirname(os.path.abspath(tarvola.__file__)))
    return dict(os.environ, PYTHONPATH=os.pathsep.join([here] + [p for p in [os.environ.get("PYTHONPATH")] if p]))


def test_the_version_is_the_projects():
    version = re.search(r"project\(Tarvola VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
    assert tarvola.__version__ == version


@pytest.mark.parametrize("make, classes, kind, errno_, line", [
    (lambda d: str(d / "missing.csv"), (FileNotFoundError,), "input-unreadable", errno.ENOENT, None),
    (lambda d: str(d), (IsADirectoryError,), "input-not-regular", errno.EISDIR, None),
    (lambda d: _write(d / "bad.csv", b"1,13.405,52.52\r\n2,abc,48.21\r\n"), (), "unreadable-record", None, 2),
])
def test_a_failed_run_raises_what_it_is(tmp_path, make, classes, kind, errno_, line):
    path = make(tmp_path)
    with pytest.raises(tarvola.TarvolaError) as raised:
        tarvola.convert_file(path, "to-utm", str(tmp_path / "out.csv"), lead=True, bad_lines="stop")
    e = raised.value
    assert isinstance(e, RuntimeError) and all(isinstance(e, c) for c in classes)
    assert (e.kind, e.errno, e.line) == (kind, errno_, line)
    assert e.path == path and path in str(e)
    assert not (tmp_path / "out.csv").exists()


def _write(path, data):
    path.write_bytes(data)
    return str(path)


def test_out_and_strided_inputs_give_the_bits_of_the_plain_call():
    rng = np.random.default_rng(3)
    lon = rng.uniform(-180, 180, 2000)
    lat = rng.uniform(-80, 84, 2000)
    plain = tarvola.geo_to_utm(lon[::2].copy(), lat[::2].copy())
    strided = tarvola.geo_to_utm(lon[::2], lat[::2])
    out = (np.empty(1000, np.int16), np.empty(1000), np.empty(1000), np.empty(1000, bool))
    into = tarvola.geo_to_utm(lon[::2], lat[::2], out=out)
    for a, b, c, o in zip(plain, strided, into, out):
        assert a.tobytes() == b.tobytes() == c.tobytes() == o.tobytes()
    assert into.easting is out[1]
    geo = tarvola.utm_to_geo(plain.easting, plain.northing, plain.zone, plain.south, out=(np.empty(1000), np.empty(1000)))
    assert geo.lon.tobytes() == tarvola.utm_to_geo(plain.easting, plain.northing, plain.zone, plain.south)[0].tobytes()
    # A scalar broadcast against a strided array is read where it lies: the
    # run allocates its results and nothing more.
    import tracemalloc
    big = np.full(2_000_000, 500000.0)[::2]
    tracemalloc.start()
    lon1, lat1 = tarvola.utm_to_geo(big, 0.0, 33, False)
    peak = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    assert peak < 2.2 * lon1.nbytes, peak
    assert abs(lon1[0] - 15.0) < 1e-9 and lat1[0] == 0.0
    # The checks on every core and on one give the same masks.
    masks = tarvola.check_geo(lon, lat * 2)
    assert masks.tobytes() == tarvola.check_geo(lon, lat * 2, threads=1).tobytes()
    with pytest.raises(ValueError, match="out"):
        tarvola.geo_to_utm(lon, lat, out=(np.empty(3),))


def test_the_finding_flags_are_the_mask_bits():
    for k, name in enumerate(tarvola.FINDING_KINDS):
        assert tarvola.Finding[name.upper().replace("-", "_")] == 1 << k
    mask = tarvola.check_geo([200.0], [10.0])[0]
    assert tarvola.Finding(int(mask)) == tarvola.Finding.OUT_OF_RANGE


def _python_examples():
    text = (ROOT / "README.md").read_text()
    return re.findall(r"```python\n(.*?)```", text, re.S)


@pytest.mark.parametrize("number", range(len(_python_examples())))
def test_the_readme_python_examples_run_as_pasted(tmp_path, number):
    script = tmp_path / "example.py"
    script.write_text(_python_examples()[number])
    ran = subprocess.run([sys.executable, str(script)], cwd=tmp_path, capture_output=True, text=True, timeout=300,
                         env=_env())
    assert ran.returncode == 0, ran.stdout + ran.stderr


def test_the_stubs_type_a_user_script(tmp_path):
    mypy = shutil.which("mypy")
    if mypy is None:
        pytest.skip("mypy not installed (apt-get install mypy)")
    script = tmp_path / "user.py"
    script.write_text(
        "import numpy as np\n"
        "import numpy.typing as npt\n"
        "import tarvola\n"
        "import tarvola.dask\n"
        "utm = tarvola.geo_to_utm(np.array([16.37]), np.array([48.21]))\n"
        "e: npt.NDArray[np.float64] = utm.easting\n"
        "lon, lat = tarvola.utm_to_geo(utm.easting, utm.northing, utm.zone, utm.south, threads=1)\n"
        "out, findings = tarvola.convert_bytes(b'105,0\\r\\n', 'to-utm')\n"
        "line: int = findings[0][0] if findings else 0\n"
        "try:\n"
        "    tarvola.convert_file('x.csv', 'to-utm')\n"
        "except tarvola.TarvolaError as err:\n"
        "    kind: str | None = err.kind\n"
        "v: str = tarvola.__version__\n")
    def check(path):
        return subprocess.run([mypy, "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"), str(path)],
                              capture_output=True, text=True, env=_env(), timeout=300)
    ran = check(script)
    assert ran.returncode == 0, ran.stdout + ran.stderr
    # The stubs are read, not taken as Any: a wrong use is found.
    wrong = tmp_path / "wrong.py"
    wrong.write_text("import tarvola\nzone: str = tarvola.geo_to_utm([1.0], [2.0]).zone\n")
    ran = check(wrong)
    assert ran.returncode == 1 and "Incompatible types" in ran.stdout, ran.stdout + ran.stderr


def test_mgrs_and_grid_factors_as_the_command_line_writes_them():
    lon = np.array([13.405, 151.2093, 10.0, 300.0])
    lat = np.array([52.52, -33.8688, 85.0, 0.0])
    refs = tarvola.to_mgrs(lon, lat)
    assert list(refs) == ["33UUU9177920072", "56HLH3436850948", "", ""]
    assert list(tarvola.to_mgrs(lon[:2], lat[:2], 3)) == ["33UUU917200", "56HLH343509"]
    # Back to the square's corner (or centre), and NaN for what is no reference.
    back = tarvola.from_mgrs(["33uuu 91779 20072", "33UUU917200", "61UUU", "33UIU1234"])
    assert tarvola.to_mgrs(back.lon[:1], back.lat[:1])[0] == "33UUU9177920072"
    assert np.isnan(back.lon[2:]).all()
    centre = tarvola.from_mgrs("33UUU917200", centre=True)
    assert tarvola.to_mgrs(centre.lon, centre.lat, 5) == "33UUU9175020050"
    factors = tarvola.grid_factors(lon, lat)
    out, _ = tarvola.convert_bytes(b"13.405,52.52\r\n151.2093,-33.8688\r\n", "to-utm", mgrs=True, convergence=True,
                                   scale=True)
    fields = [line.split(b",") for line in out.split(b"\r\n")[:2]]
    assert [f[1].decode() for f in fields] == list(refs[:2])
    assert [float(f[4]) for f in fields] == [round(float(c), 9) for c in factors.convergence[:2]]
    assert [float(f[5]) for f in fields] == [round(float(k), 10) for k in factors.scale[:2]]
    with pytest.raises(ValueError, match="digits"):
        tarvola.to_mgrs(lon, lat, 6)
