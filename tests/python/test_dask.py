"""Whole files on a real Dask cluster: a scheduler and two worker processes on
127.0.0.1, started here and shut down at the end."""
import os
import subprocess

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")
dd = pytest.importorskip("dask.dataframe")

import tarvola
import tarvola.dask


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                       dashboard_address=None, silence_logs=40)
    c = distributed.Client(cluster)
    yield c
    c.close()
    cluster.close()


def cli(convert_program, args):
    return subprocess.run([convert_program] + args, capture_output=True)


def cli_findings(stderr, name):
    out = []
    for line in stderr.decode(errors="replace").splitlines():
        head = line.split(": ", 2)
        if len(head) >= 2 and head[0].startswith(name + ":"):
            out.append((int(head[0].rsplit(":", 1)[1]), head[1]))
    return out


def test_a_large_file_in_many_blocks_equals_the_command_line(client, tmp_path, convert_program):
    # About 200 MB, with lines that need a look scattered through it.
    path = tmp_path / "big.csv"
    rng = np.random.default_rng(7)
    with open(path, "wb") as f:
        for chunk in range(20):
            n = 240_000
            lon = rng.uniform(-180, 180, n)
            lat = rng.uniform(-80, 84, n)
            lines = [f"{chunk * n + i},{lon[i]:.7f},{lat[i]:.7f},12.345,CODE\r\n" for i in range(n)]
            lines[chunk * 997 % n] = f"{chunk},abc,{lat[0]:.7f},bad\r\n"
            f.write("".join(lines).encode())
    assert path.stat().st_size > 190_000_000
    result = tarvola.dask.convert_file(str(path), "to-utm", str(tmp_path / "big_dask.csv"), client=client,
                                       blocksize="8 MiB", lead=True)
    assert result["blocks"] > 10
    ran = cli(convert_program, ["to-utm", "--lead", "--report", "-o", str(tmp_path / "big_cli.csv"), str(path)])
    assert ran.returncode == 3
    assert (tmp_path / "big_dask.csv").read_bytes() == (tmp_path / "big_cli.csv").read_bytes()
    assert [(line, kind) for line, kind, _ in result["findings"]] == cli_findings(ran.stderr, str(path))
    # The summary of one run on every block: records and lines summed.
    assert result["records"] == result["lines"] == 20 * 240_000 and result["threads"] >= 1
    assert not [p for p in os.listdir(tmp_path) if ".part-" in p]


def _titled(records):
    return "Points of 2024\r\n" + "".join(f"{i},{13 + i * 1e-3:.3f},{52 + i * 1e-4:.4f},h{i}\r\n"
                                           for i in range(records))


@pytest.mark.parametrize("text, blocksize, options, args", [
    # The skipped title belongs to the first block only.
    (_titled(3000), "16 KiB", dict(lead=True, skip=1), ["--lead", "--skip", "1"]),
    # Skipped records, comments and a header beyond the first blocks.
    (_titled(50), 30, dict(lead=True, skip=10), ["--lead", "--skip", "10"]),
    ("# a\r\n# b\r\nNr,Lon,Lat,H\r\n" + _titled(300), 20, dict(comment="#", skip=2, header=True, lon="Lon", lat="Lat"),
     ["--comment", "#", "--skip", "2", "--header", "--lon", "Lon", "--lat", "Lat"]),
    ('"Nr","Lat","Lon"\r\n' + "".join(f'"{i}\r\nx",{48 + i * 1e-3:.3f},{16 + i * 1e-3:.3f}\r\n' for i in range(400)),
     64, dict(quotes=True, header=True, lon="Lon", lat="Lat"),
     ["--quotes", "--header", "--lon", "Lon", "--lat", "Lat"]),
    ("lon;lat\r\n" + "".join(f"{16 + i * 1e-3:.3f};{48 + i * 1e-3:.3f}\r\n" for i in range(300)), 25,
     dict(delimiter=";", header=True, lon="lon", lat="lat", bad_lines="empty"),
     ["--delimiter", ";", "--header", "--lon", "lon", "--lat", "lat", "--bad-lines", "empty"]),
])
def test_small_blocks_equal_the_command_line(client, tmp_path, convert_program, text, blocksize, options, args):
    path = tmp_path / "in.csv"
    path.write_bytes(text.encode())
    result = tarvola.dask.convert_file(str(path), "to-utm", str(tmp_path / "dask.csv"), client=client,
                                       blocksize=blocksize, **options)
    ran = cli(convert_program, ["to-utm"] + args + ["--report", "-o", "-", str(path)])
    assert ran.returncode in (0, 3), ran.stderr
    assert (tmp_path / "dask.csv").read_bytes() == ran.stdout
    assert [(line, kind) for line, kind, _ in result["findings"]] == cli_findings(ran.stderr, str(path))


def test_quoted_records_across_block_edges_and_a_header(client, tmp_path, convert_program):
    path = tmp_path / "quoted.csv"
    records = ['"id","note","lon","lat"\r\n']
    for i in range(40_000):
        note = f'"line one\r\nline, two ""{i}"""' if i % 3 == 0 else f"plain {i}"
        lat = "x" if i % 5000 == 7 else f"{-33 + i * 1e-4:.4f}"
        records.append(f'{i},{note},{151 + i * 1e-4:.4f},{lat}\r\n')
    path.write_bytes("".join(records).encode())
    options = dict(quotes=True, header=True, lon=3, lat=4)
    result = tarvola.dask.convert_file(str(path), "to-utm", str(tmp_path / "q_dask.csv"), client=client,
                                       blocksize="64 KiB", **options)
    assert result["blocks"] > 10
    ran = cli(convert_program, ["to-utm", "--quotes", "--header", "--lon", "3", "--lat", "4", "--report", "-o",
                                str(tmp_path / "q_cli.csv"), str(path)])
    assert (tmp_path / "q_dask.csv").read_bytes() == (tmp_path / "q_cli.csv").read_bytes()
    assert [(line, kind) for line, kind, _ in result["findings"]] == cli_findings(ran.stderr, str(path))


def test_a_failing_block_fails_the_run_and_leaves_nothing(client, tmp_path):
    path = tmp_path / "pts.csv"
    lines = [f"{i},13.4,52.5\r\n" for i in range(20_000)]
    lines[15_000] = "15000,x,52.5\r\n"
    path.write_bytes("".join(lines).encode())
    (tmp_path / "out.csv").write_bytes(b"earlier")
    with pytest.raises(Exception, match="15001"):
        tarvola.dask.convert_file(str(path), "to-utm", str(tmp_path / "out.csv"), client=client, blocksize="16 KiB",
                                  lead=True, bad_lines="stop")
    assert (tmp_path / "out.csv").read_bytes() == b"earlier"
    assert sorted(os.listdir(tmp_path)) == ["out.csv", "pts.csv"]


def test_an_empty_file_as_the_command_line_has_it(client, tmp_path):
    (tmp_path / "empty.csv").write_bytes(b"")
    with pytest.raises(Exception, match="empty"):
        tarvola.dask.convert_file(str(tmp_path / "empty.csv"), "to-utm", str(tmp_path / "a.csv"), client=client,
                                  header=True)
    tarvola.dask.convert_file(str(tmp_path / "empty.csv"), "to-utm", str(tmp_path / "b.csv"), client=client)
    assert (tmp_path / "b.csv").read_bytes() == b""
    assert sorted(os.listdir(tmp_path)) == ["b.csv", "empty.csv"]


def test_blocks_start_at_records_whatever_the_bytes(tmp_path):
    # Random bytes of quotes, delimiters, blanks and every line end, cut at
    # random offsets as the workers cut them: converted block by block they
    # give the bytes and the finding lines of the whole, so each cut is a
    # record start.
    import random
    import re
    rng = random.Random(11)
    pieces = ["13.4", "52.5", "x", ",", ";", " ", "\t", '"', '""', "\n", "\r", "\r\n", '"a\nb"', '"c,\r\nd"', "#",
              '\n# a,"b\n']
    path = tmp_path / "r.csv"
    for trial in range(300):
        data = "".join(rng.choice(pieces) for _ in range(rng.randint(1, 80))).encode()
        path.write_bytes(data)
        for options in (dict(quotes=True), dict(quotes=True, delimiter="blank"), dict(delimiter=";"), {},
                        dict(quotes=True, comment="#")):
            whole, whole_findings = tarvola.convert_bytes(data, "to-utm", **options)
            cuts, exact = tarvola.dask._cuts(str(path), len(data), rng.randint(1, 12), options, 0, "to-utm")
            out, lines, end = b"", [], 0
            for i in range(len(cuts) - 1):
                start, end = tarvola.dask._range(str(path), cuts, exact, i)
                if start >= end:
                    continue
                part, findings = tarvola.convert_bytes(data[start:end], "to-utm", **options)
                before = len(re.findall(rb"\r\n|\r|\n", data[:start]))
                out += part
                lines += [line + before for line, _, _ in findings]
            assert end == len(data)
            assert out == whole, (data, options, cuts)
            assert lines == [line for line, _, _ in whole_findings], (data, options, cuts)


def test_a_data_frame_gets_the_utm_columns(client):
    import pandas as pd
    frame = pd.DataFrame({"lon": [105.0, 151.2093, 11.99], "lat": [0.0, -33.8688, 50.0]})
    out = tarvola.dask.geo_to_utm(dd.from_pandas(frame, npartitions=2)).compute()
    z, e, n, s = tarvola.geo_to_utm(frame.lon.to_numpy(), frame.lat.to_numpy())
    assert list(out.zone) == list(z) and list(out.easting) == list(e) and list(out.south) == list(s)
    # And back, from the columns or with one zone and hemisphere for all.
    back = tarvola.dask.utm_to_geo(dd.from_pandas(out, npartitions=2)).compute()
    lon, lat = tarvola.utm_to_geo(e, n, z, s)
    assert list(back.lon) == list(lon) and list(back.lat) == list(lat)
    one = tarvola.dask.utm_to_geo(dd.from_pandas(out.iloc[:1], npartitions=1), zone=48, south=False).compute()
    assert list(one.lon) == [105.0]


def _output_case(tmp_path, case):
    """The output name of each case, made beside in.csv."""
    src = tmp_path / "in.csv"
    if case == "input itself":
        return str(src)
    if case == "hard link":
        os.link(src, tmp_path / "hard.csv")
        return str(tmp_path / "hard.csv")
    if case == "symlink to the input":
        os.symlink(src, tmp_path / "sym.csv")
        return str(tmp_path / "sym.csv")
    if case == "fifo":
        os.mkfifo(tmp_path / "pipe.out")
        return str(tmp_path / "pipe.out")
    if case == "folder":
        os.mkdir(tmp_path / "dir.out")
        return str(tmp_path / "dir.out")
    if case == "nul":
        return str(tmp_path / "out.csv\x00x")
    raise AssertionError(case)


@pytest.mark.parametrize("case, error, says", [
    ("input itself", RuntimeError, "leads to the input file itself. Nothing was changed."),
    ("hard link", RuntimeError, "leads to the input file itself"),
    ("symlink to the input", RuntimeError, "leads to the input file itself"),
    ("fifo", RuntimeError, "is a device or a pipe, not a file: it is not replaced"),
    ("folder", RuntimeError, "is a folder, not a file. Nothing was changed."),
    ("nul", ValueError, "null byte"),
])
def test_every_face_refuses_the_same_outputs(client, tmp_path, case, error, says):
    data = b"1,16.37,48.21\n2,151.2093,-33.8688\n"
    answers = []
    for face in ("convert_file", "dask"):
        (tmp_path / "in.csv").write_bytes(data)
        for leftover in os.listdir(tmp_path):
            if leftover != "in.csv":
                p = tmp_path / leftover
                os.rmdir(p) if p.is_dir() and not p.is_symlink() else os.unlink(p)
        output = _output_case(tmp_path, case)
        with pytest.raises(error, match=says) as raised:
            if face == "dask":
                tarvola.dask.convert_file(str(tmp_path / "in.csv"), "to-utm", output, client=client, blocksize=16,
                                          lead=True)
            else:
                tarvola.convert_file(str(tmp_path / "in.csv"), "to-utm", output, lead=True)
        answers.append((type(raised.value), str(raised.value)))
        assert (tmp_path / "in.csv").read_bytes() == data, face
        assert not [p for p in os.listdir(tmp_path) if ".part-" in p or p.endswith(".tmp")], face
        if case == "fifo":
            assert (tmp_path / "pipe.out").is_fifo()
    assert answers[0] == answers[1]


def test_a_symlink_output_is_written_through_on_every_face(client, tmp_path):
    (tmp_path / "in.csv").write_bytes(b"1,16.37,48.21\n2,151.2093,-33.8688\n")
    wanted = tarvola.convert_bytes((tmp_path / "in.csv").read_bytes(), "to-utm", lead=True)[0]
    for face in ("convert_file", "dask"):
        target = tmp_path / f"target-{face}.csv"
        target.write_bytes(b"earlier")
        os.chmod(target, 0o640)
        link = tmp_path / f"link-{face}.csv"
        os.symlink(target.name, link)
        if face == "dask":
            tarvola.dask.convert_file(str(tmp_path / "in.csv"), "to-utm", str(link), client=client, blocksize=16,
                                      lead=True)
        else:
            tarvola.convert_file(tmp_path / "in.csv", "to-utm", link, lead=True)  # os.PathLike too
        assert link.is_symlink() and os.readlink(link) == target.name
        assert target.read_bytes() == wanted
        assert target.stat().st_mode & 0o777 == 0o640


@pytest.mark.parametrize("blocksize", [0, 0.5, "0 B", -1, True, "lots"])
def test_block_sizes_that_are_no_size(client, tmp_path, blocksize):
    (tmp_path / "in.csv").write_bytes(b"1,16.37,48.21\n")
    with pytest.raises(ValueError, match="blocksize"):
        tarvola.dask.convert_file(str(tmp_path / "in.csv"), "to-utm", str(tmp_path / "out.csv"), client=client,
                                  blocksize=blocksize, lead=True)
    assert sorted(os.listdir(tmp_path)) == ["in.csv"]


def test_runs_to_one_output_never_mix(client, tmp_path, convert_program):
    # A run holds its output: a second one is refused while it does, and the
    # parts of a run that died without cleaning up go with the next run
    # (2027-01-05).
    import fcntl
    import threading

    path = tmp_path / "pts.csv"
    path.write_bytes("".join(f"{i},13.4,52.5\r\n" for i in range(2000)).encode())
    out = tmp_path / "out.csv"
    stale = tmp_path / ".out.csv.tarvola-deadbeefdeadbeef"
    stale.mkdir()
    (stale / "part-000000").write_bytes(b"from a killed client")
    with open(tmp_path / ".out.csv.tarvola-lock", "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        with pytest.raises(RuntimeError, match="another run is writing"):
            tarvola.dask.convert_file(str(path), "to-utm", str(out), client=client, blocksize="4 KiB", lead=True)
    assert not out.exists()
    # Two runs at once from two threads of one process: one writes, the
    # other is refused or runs after it; the output is one run's bytes.
    errors = []

    def run():
        try:
            tarvola.dask.convert_file(str(path), "to-utm", str(out), client=client, blocksize="4 KiB", lead=True)
        except RuntimeError as e:
            errors.append(str(e))

    threads = [threading.Thread(target=run) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all("another run is writing" in e for e in errors)
    assert len(errors) < 2
    expected = tmp_path / "cli.csv"
    cli(convert_program, ["to-utm", "--lead", "-o", str(expected), str(path)])
    assert out.read_bytes() == expected.read_bytes()
    assert sorted(os.listdir(tmp_path)) == ["cli.csv", "out.csv", "pts.csv"]


def test_a_nan_row_stays_a_nan_row_and_nullable_columns_read(client):
    # geo_to_utm gives zone 0 for a point off the globe; utm_to_geo takes it
    # as no point, so a pipeline keeps every row (2027-01-05).
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"lon": [16.37, np.nan], "lat": [48.2, 1.0]})
    back = tarvola.dask.utm_to_geo(tarvola.dask.geo_to_utm(dd.from_pandas(frame, npartitions=1))
                                   .rename(columns={"lon": "lon0", "lat": "lat0"})).compute()
    assert abs(back.lon[0] - 16.37) < 1e-9 and np.isnan(back.lon[1]) and np.isnan(back.lat[1])
    nullable = pd.DataFrame({"lon": pd.array([16.37, None], dtype="Float64"), "lat": pd.array([48.2, 1.0], dtype="Float64")})
    out = tarvola.dask.geo_to_utm(dd.from_pandas(nullable, npartitions=1)).compute()
    assert list(out.zone) == [33, 0] and np.isnan(out.easting[1])


def test_a_worker_reading_another_file_is_refused(client, tmp_path):
    # A block converted from a file that is not the one the client cut (here:
    # changed after the cut, as a stale copy on a worker's disk would be) is
    # refused, naming the worker and the path (2027-01-05).
    path = tmp_path / "pts.csv"
    path.write_bytes("".join(f"{i},13.4,52.5\r\n" for i in range(2000)).encode())
    cuts = [0, 8192, path.stat().st_size]
    digests = [tarvola.dask._around(str(path), c) for c in cuts]
    data = bytearray(path.read_bytes())
    data[8000:8004] = b"9999"
    path.write_bytes(bytes(data))
    future = client.submit(tarvola.dask._convert_block, str(path), cuts, False, 1, str(tmp_path / "part"), "to-utm",
                           {"lead": True}, len(data), digests, pure=False)
    with pytest.raises(RuntimeError, match=r"worker .*pts\.csv differs from the client's around byte 8192"):
        future.result()
    assert not (tmp_path / "part").exists()


def test_a_run_folder_the_workers_do_not_see_fails_before_any_part(client, tmp_path):
    # What each worker checks before any block: the run's folder (made by the
    # client beside the output) and the input (2027-01-05).
    (tmp_path / "in.csv").write_bytes(b"1,13.4,52.5\r\n")
    with pytest.raises(RuntimeError, match=r"worker .* does not see the run's folder"):
        client.run(tarvola.dask._sees_the_run, str(tmp_path / ".out.csv.tarvola-elsewhere"), str(tmp_path / "in.csv"))
