import json
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import varnexa
from conftest import BUDGET_FILES, ROOT, read_tidy


def test_read_gives_the_five_columns():
    frame = varnexa.read(BUDGET_FILES[0])
    assert list(frame.columns) == list(varnexa.COLUMNS)
    assert frame.user_id.dtype == object and all(frame[c].dtype == np.float64 for c in varnexa.COLUMNS[1:])
    assert len(frame) == 13800 and frame.user_id.nunique() == 276


def test_read_puts_users_in_key_order_with_their_rows_in_file_order(tmp_path):
    path = tmp_path / "parted.txt"
    path.write_text("10 1 2 3 4\n9 5 6 7 8\n10 1 1 2 2\n2 3 3 4 4\n9 0 0 1 1\n")
    frame = varnexa.read(path)
    expected = pd.DataFrame({"user_id": ["10", "10", "2", "9", "9"], "hold": [1.0, 1, 3, 5, 0],
                             "pass": [2.0, 1, 3, 6, 0], "max_hold": [3.0, 2, 4, 7, 1],
                             "max_pass": [4.0, 2, 4, 8, 1]})
    pd.testing.assert_frame_equal(frame, expected, check_exact=True)


def test_read_refuses_a_bad_text_with_the_tools_message(cli, tmp_path):
    path = tmp_path / "bad.txt"
    path.write_text("1 2 3 4 5\n1 2 -3 4 5\n")
    done = cli("analyze", str(path), check=False)
    assert done.returncode == 1
    expected = done.stderr.strip().removeprefix("varnexa-cli: ")
    assert expected.endswith("Negative value in line 2, column 3")
    with pytest.raises(ValueError) as error:
        varnexa.read(path)
    assert str(error.value) == expected
    path.write_text("1 2 3 4 5\n1 2 3\n")
    with pytest.raises(ValueError, match=r"bad.txt:2: Syntax error in line 2$"):
        varnexa.analyze(str(path))
    with pytest.raises(ValueError, match="cannot read"):
        varnexa.read(tmp_path / "missing.txt")


def test_read_a_workbook_through_the_reader(cli, tmp_path):
    openpyxl = pytest.importorskip("openpyxl")
    text = varnexa.read(BUDGET_FILES[2])
    rows = pd.read_csv(BUDGET_FILES[2], sep="\t", header=None).head(500)
    book = openpyxl.Workbook()
    sheet = book.active
    for row in rows.itertuples(index=False):
        sheet.append([int(row[0])] + [float(v) for v in row[1:]])
    path = tmp_path / "choices.xlsx"
    book.save(path)
    frame = varnexa.read(path)
    users = frame.user_id.unique()
    pd.testing.assert_frame_equal(frame, text[text.user_id.isin(users)].reset_index(drop=True), check_exact=True)
    expected = read_tidy(cli("analyze", "--mode", "all", "--format", "tidy", str(path)).stdout)
    pd.testing.assert_frame_equal(varnexa.analyze(path, mode="all"), expected, check_exact=True)


def test_a_damaged_workbook_is_refused(tmp_path):
    path = tmp_path / "broken.xlsx"
    path.write_bytes(b"PK\x03\x04" + b"\0" * 100)
    with pytest.raises(ValueError, match="broken.xlsx"):
        varnexa.read(path)


@pytest.mark.parametrize("mode,measures", [("sarp", ()), ("garp", ()), ("warp", ()), ("garp", ("ccei", "mpi"))])
def test_details_are_the_tools_details_file(cli, tmp_path, mode, measures):
    extra = ["--format", "tidy", "--measures", ",".join(measures)] if measures else []
    cli("analyze", "--mode", mode, *extra, "--details", str(tmp_path), "-o", str(tmp_path / "out"), BUDGET_FILES[0])
    frame = varnexa.read(BUDGET_FILES[0])
    for user in ("103", "104", frame.user_id.iloc[-1]):
        with open(tmp_path / f"{user}.txt", "rb") as f:
            expected = f.read().decode()
        assert varnexa.details(frame, user, mode=mode, measures=measures) == expected
    assert varnexa.details(frame, 103, mode=mode) == varnexa.details(frame, "103", mode=mode)
    with pytest.raises(ValueError, match="no user nobody in the input"):
        varnexa.details(frame, "nobody")


@pytest.mark.parametrize("mode", ["sarp", "warp"])
def test_recover_is_the_tools_json(cli, mode):
    args = ["--set", "80,80", "--set", "50,120", "--at", "40,40", "--at", "10,60"]
    expected = json.loads(cli("recover", "--user", "103", "--mode", mode, *args, BUDGET_FILES[1]).stdout)
    got = varnexa.recover(BUDGET_FILES[1], 103, at=[(40, 40), (10, 60)], sets=[(80, 80), (50, 120)], mode=mode)
    assert got == expected
    one = varnexa.recover(BUDGET_FILES[1], "103", at=(40, 40), mode=mode)
    assert one["test"] == [40, 40] and one["sets"] == []
    with pytest.raises(ValueError, match="limits must be above 0"):
        varnexa.recover(BUDGET_FILES[1], "103", sets=(0, 10))


def test_random_stats_with_a_seed_are_the_tools(cli, tmp_path):
    csv = tmp_path / "bins.csv"
    expected = json.loads(cli("random-stats", "--mode", "garp", "--selections", "15", "--seed", "7", "--rounds",
                              "200", "--calc-ev", "--resolution", "20", "--json", "--histogram-csv", str(csv)).stdout)
    got = varnexa.random_stats(mode="garp", selections=15, seed=7, rounds=200, calc_ev=True, resolution=20)
    row = got.averages.iloc[0]
    assert (row.seed, row.rounds, row.average_e, row.average_ev, row.pass_share) == (
        expected["seed"], expected["rounds"], expected["averageE"], expected["averageEV"], expected["passShare"])
    bins = pd.read_csv(csv, float_precision="round_trip")
    pd.testing.assert_frame_equal(got.histograms, bins, check_exact=True, check_dtype=False)
    assert got.histograms.count_e.tolist() == expected["histogramE"]
    with pytest.raises(ValueError, match="selections"):
        varnexa.random_stats(selections=0, seed=1, rounds=5)


def test_help_shows_the_docstring():
    assert "tidy table" in varnexa.analyze.__doc__
    assert "five columns" in varnexa.read.__doc__


def test_ctrl_c_stops_random_stats():
    import os
    import signal
    import threading
    import time

    timer = threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        varnexa.random_stats(selections=50, seed=1, rounds=10**9, jobs=2)
    timer.join()
    assert time.monotonic() - start < 5.0


def test_the_ccei_example_runs():
    import sys

    done = subprocess.run([sys.executable, os.path.join(ROOT, "examples", "ccei_table.py")], capture_output=True,
                          text=True, stdin=subprocess.DEVNULL)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert [line.split()[0] for line in lines[2:]] == ["Social", "Personal", "Social"]


def test_quoted_headers_and_long_ids_read_as_the_tool_reads_them(cli, tmp_path):
    # R's write.csv quotes the names; ids beyond 2^53 would merge as doubles.
    path = tmp_path / "wave.csv"
    rows = ['"id","p1","p2","x1","x2"']
    for k, user in enumerate(("123456789012345678", "123456789012345679", "123456789012345680")):
        rows += [f"{user},1,2,{k + 2},1", f"{user},2,1,1,{k + 3}"]
    path.write_text("\n".join(rows) + "\n")
    expected = read_tidy(cli("analyze", "--format", "tidy", str(path)).stdout)
    got = varnexa.analyze(path)
    pd.testing.assert_frame_equal(got, expected, check_exact=True)
    assert list(got["user_id"]) == ["123456789012345678", "123456789012345679", "123456789012345680"]
    assert list(got["e"]) == [1.0, 1.0, 1.0]
