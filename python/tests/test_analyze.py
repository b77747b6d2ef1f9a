import io
import os
import signal
import threading
import time

import numpy as np
import pandas as pd
import pytest

import varnexa
from conftest import BUDGET_FILES, random_frame, read_tidy


@pytest.mark.parametrize("path", BUDGET_FILES, ids=os.path.basename)
@pytest.mark.parametrize("mode,confidence", [("sarp", "0"), ("garp", "0.5"), ("warp", "0"), ("all", "0"), ("all", "1")])
def test_same_doubles_as_the_tool(cli, path, mode, confidence):
    expected = read_tidy(cli("analyze", "--mode", mode, "--confidence", confidence, "--format", "tidy", path).stdout)
    got = varnexa.analyze(varnexa.read(path), mode=mode, confidence=float(confidence))
    pd.testing.assert_frame_equal(got, expected, check_exact=True)
    assert list(got.columns) == list(varnexa._varnexa.tidy_columns[1:])


def test_a_path_a_frame_and_arrays_give_the_same_table():
    path = BUDGET_FILES[0]
    frame = varnexa.read(path)
    by_path = varnexa.analyze(path, mode="all")
    pd.testing.assert_frame_equal(varnexa.analyze(frame, mode="all"), by_path, check_exact=True)
    # Text in the frame's order; numbers in numpy arrays (ids numeric): the same ids and doubles.
    text = pd.read_csv(path, sep="\t", header=None, names=list(varnexa.COLUMNS), float_precision="round_trip")
    pd.testing.assert_frame_equal(varnexa.analyze(text, mode="all"), by_path, check_exact=True)
    pd.testing.assert_frame_equal(varnexa.analyze(text.to_numpy(), mode="all"), by_path, check_exact=True)
    columns = [text[c].to_numpy() for c in varnexa.COLUMNS]
    pd.testing.assert_frame_equal(varnexa.analyze(columns, mode="all"), by_path, check_exact=True)


def test_mode_all_gives_a_users_rows_together_in_axiom_order():
    frame = pd.DataFrame({"user_id": ["b", "b", "a", "a"], "hold": [10, 0, 5, 8], "pass": [0, 10, 5, 2],
                          "max_hold": [10, 10, 10, 10], "max_pass": [10, 10, 10, 10]})
    table = varnexa.analyze(frame, mode="all")
    assert list(zip(table.user_id, table["mode"])) == [(u, m) for u in "ab" for m in ("sarp", "garp", "warp")]
    assert table.loc[table["mode"] == "warp", "ev"].isna().all()
    assert table.loc[table["mode"] != "warp", "ev"].notna().all()
    assert table.user_id.dtype == object and table.data_size.tolist() == [2] * 6


def test_column_names_are_settable():
    frame = varnexa.read(BUDGET_FILES[1]).rename(columns=dict(zip(varnexa.COLUMNS, "uvwxy")))
    pd.testing.assert_frame_equal(varnexa.analyze(frame, columns="uvwxy"), varnexa.analyze(BUDGET_FILES[1]),
                                  check_exact=True)


def test_by_groups_like_the_tools_by_file(cli):
    frames = [varnexa.read(p).assign(source=p) for p in BUDGET_FILES[:2]]
    expected = read_tidy(cli("analyze", "--by-file", "--format", "tidy", *BUDGET_FILES[:2]).stdout)
    got = varnexa.analyze(pd.concat(frames, ignore_index=True), by="source")
    pd.testing.assert_frame_equal(got, expected, check_exact=True)


@pytest.mark.parametrize("change,message", [
    (("hold", 2, -1.0), "Negative value in line 3, column 2"),
    (("max_pass", 0, -0.5), "Negative value in line 1, column 5"),
    (("pass", 1, float("nan")), "Not a finite number in line 2, column 3"),
    (("max_hold", 3, float("inf")), "Not a finite number in line 4, column 4"),
])
def test_bad_values_are_refused_with_line_and_column(change, message):
    frame = random_frame(2, 3)
    column, row, value = change
    frame.loc[row, column] = value
    with pytest.raises(ValueError, match="^" + message + "$"):
        varnexa.analyze(frame)


@pytest.mark.parametrize("kwargs,message", [
    ({"mode": "axp"}, "mode: must be sarp, garp, warp or all"),
    ({"confidence": -1}, "confidence: must not be negative"),
    ({"confidence": float("inf")}, "confidence: must be a finite number"),
    ({"jobs": 0}, "jobs: must be at least 1"),
    # The tool's message for every bad value, never a signature dump.
    ({"jobs": -1}, "jobs: must be at least 1"),
    ({"jobs": 2**40}, "jobs: must be at most 4294967295"),
    ({"jobs": 1.5}, "jobs: must be a whole number"),
    ({"jobs": "4"}, "jobs: must be a whole number"),
    ({"confidence": 1j}, "confidence: must be a finite number"),
    ({"v_budget": float("nan")}, "v_budget: must be a number of seconds above 0"),
    ({"columns": ("user_id", "hold")}, "columns: must name five columns"),
    ({"by": "nothing"}, "by: no column 'nothing'"),
])
def test_bad_arguments_are_refused(kwargs, message):
    with pytest.raises(ValueError, match=message):
        varnexa.analyze(random_frame(2, 3), **kwargs)


def test_threads_give_the_same_table():
    frame = random_frame(300, 40, seed=3)
    one = varnexa.analyze(frame, mode="all", jobs=1)
    pd.testing.assert_frame_equal(varnexa.analyze(frame, mode="all", jobs=4), one, check_exact=True)
    pd.testing.assert_frame_equal(varnexa.analyze(frame, mode="all"), one, check_exact=True)


def test_progress_is_reported_to_the_end():
    calls = []
    varnexa.analyze(random_frame(50, 20), mode="all", progress=lambda done, total: calls.append((done, total)))
    assert calls and calls[-1] == (150, 150)
    assert all(done <= total for done, total in calls)


def test_progress_bar_runs_without_a_terminal(capsys):
    varnexa.analyze(random_frame(20, 10), progress=True)


@pytest.mark.parametrize("jobs", [1, 3])
def test_ctrl_c_stops_a_long_run_promptly(jobs):
    # A few tangled users of many choices: each takes a good part of a second.
    frame = random_frame(6, 8000, seed=5)
    start = time.monotonic()
    varnexa.analyze(frame[frame.user_id == 0], jobs=1)
    one_user = time.monotonic() - start
    fired = []

    def interrupt():
        fired.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.5, interrupt)
    start = time.monotonic()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        varnexa.analyze(frame, jobs=jobs)
    stopped = time.monotonic()
    timer.join()
    assert fired, "the run ended before the interrupt"
    # Within about one user (the step under way ends first), far before the six users' end.
    assert stopped - fired[0] < 2 * one_user + 0.5
    # The engine is usable after the interrupt.
    assert len(varnexa.analyze(random_frame(3, 5))) == 3


def test_a_user_beyond_the_memory_budget_fails_the_call():
    message = r"^user 0: 40 choices need about .* GB; the limit is 1e-07 GB: raise max_memory or split the user$"
    with pytest.raises(MemoryError, match=message):
        varnexa.analyze(random_frame(3, 40), max_memory=1e-7)
    with pytest.raises(MemoryError, match="raise max_memory"):
        varnexa.details(random_frame(3, 40), 1, max_memory=1e-7)
    with pytest.raises(MemoryError, match="raise max_memory"):
        varnexa.recover(random_frame(3, 40), 1, max_memory=1e-7)
    with pytest.raises(ValueError, match="max_memory: must be a number of gigabytes above 0"):
        varnexa.analyze(random_frame(3, 40), max_memory=0)
    assert len(varnexa.analyze(random_frame(3, 40), max_memory=1)) == 3


def _with_extra_dtypes(frame):
    """The tool's tidy text read back with the package's dtypes for the extra columns."""
    for name in ("v", "v_lower"):
        if name in frame:
            frame[name] = pd.array(frame[name], dtype="Int64")
    for name in ("ccei", "mpi_min", "mpi_min_upper", "mpi_max", "harp", "cm"):
        if name in frame:
            frame[name] = frame[name].astype(np.float64)
    if "e_cycle" in frame:
        frame["e_cycle"] = frame["e_cycle"].astype(object).where(frame["e_cycle"].notna(), None)
    return frame


@pytest.mark.parametrize("measures,cli_measures", [
    (("ccei",), "ccei"), (("mpi", "cycle"), "mpi,cycle"), ("all", "all"), (("v",), "v")])
def test_extra_measures_are_the_tools_columns(cli, measures, cli_measures):
    path = BUDGET_FILES[3]
    text = cli("analyze", "--mode", "all", "--format", "tidy", "--measures", cli_measures, "--v-budget", "30", path)
    expected = _with_extra_dtypes(read_tidy(text.stdout))
    got = varnexa.analyze(path, mode="all", measures=measures, v_budget=30)
    pd.testing.assert_frame_equal(got, expected, check_exact=True)


def test_an_unknown_measure_is_refused():
    with pytest.raises(ValueError, match=r"^measures: unknown measure 'cc' \(v, ccei, mpi, cycle, varian, inverse_varian, nmci, swaps, harp, cm "
                       r"or all\)$"):
        varnexa.analyze(random_frame(2, 3), measures=("ccei", "cc"))


@pytest.mark.parametrize("error", [ZeroDivisionError, TypeError])
def test_a_failing_progress_call_stops_the_run_and_is_raised(error):
    def progress(done, total):
        raise error("from the progress")

    with pytest.raises(error, match="from the progress"):
        varnexa.analyze(random_frame(6, 8000, seed=5), jobs=2, progress=progress)


def test_prices_and_quantities_give_the_five_columns():
    # Whole numbers, so that every limit is the same double either way.
    general = pd.DataFrame({"id": ["a", "a", "b"], "x1": [2.0, 6.0, 1.0], "x2": [6.0, 2.0, 3.0],
                            "p1": [1.0, 1.0, 2.0], "p2": [1.0, 1.0, 4.0], "m": [8.0, 8.0, 16.0]})
    five = varnexa.from_prices(general, user="id", income="m")
    assert five.to_dict("list") == {"user_id": ["a", "a", "b"], "hold": [2.0, 6.0, 1.0], "pass": [6.0, 2.0, 3.0],
                                    "max_hold": [8.0, 8.0, 8.0], "max_pass": [8.0, 8.0, 4.0]}
    # Without an income, the bundle's cost: the choice lies on its line.
    pd.testing.assert_frame_equal(varnexa.from_prices(general, user="id"), five.assign(max_hold=[8.0, 8.0, 7.0],
                                                                                      max_pass=[8.0, 8.0, 3.5]))
    with pytest.raises(ValueError, match=r"prices: must be above 0 \(line 3\)"):
        varnexa.from_prices(general.assign(p2=[1.0, 1.0, 0.0]), user="id")


@pytest.mark.parametrize("column,values", [
    ("hold", pd.to_datetime(["2020-01-01"] * 6)),
    ("pass", pd.to_timedelta([1] * 6, unit="s")),
    ("max_hold", np.array([1 + 1j] * 6)),
])
def test_dates_durations_and_complex_columns_are_refused(column, values):
    frame = random_frame(2, 3)
    frame[column] = values
    with pytest.raises(ValueError, match=f"^column '{column}': not a number"):
        varnexa.analyze(frame)


def test_integer_ids_beyond_two_to_the_53_stay_apart():
    frame = random_frame(3, 4)
    ids = np.array([123456789012345678, 123456789012345679, 123456789012345680], dtype=np.int64)
    frame["user_id"] = np.repeat(ids, 4)
    got = varnexa.analyze(frame)
    assert list(got["user_id"]) == ["123456789012345678", "123456789012345679", "123456789012345680"]
    # As floats they cannot be told apart: refused, not merged.
    frame["user_id"] = frame["user_id"].astype(np.float64)
    with pytest.raises(ValueError, match="beyond 2\\^53"):
        varnexa.analyze(frame)


def test_summary_is_the_tools_table(cli):
    """varnexa.summary gives the numbers of varnexa-cli summary, from data and from a tidy table."""
    frames = [varnexa.read(path).assign(treatment=os.path.basename(path)) for path in BUDGET_FILES[:2]]
    choices = pd.concat(frames, ignore_index=True)
    table = varnexa.summary(choices, by="treatment", measures=["mpi"])
    tool = pd.read_csv(io.StringIO(cli("summary", "--measures", "mpi", *BUDGET_FILES[:2]).stdout),
                       float_precision="round_trip")
    assert list(table.columns) == list(tool.columns)
    assert list(table["subjects"]) == [276, 276]
    for name in tool.columns[2:]:
        assert np.array_equal(table[name].to_numpy(float), tool[name].to_numpy(float), equal_nan=True), name
    tidy = varnexa.analyze(choices, mode="all", by="treatment", measures=["ccei"])
    by_table = varnexa.summary(tidy)
    assert list(by_table["mode"]) == ["sarp", "garp", "warp"] * 2
    assert by_table["v_mean"].isna().all()  # the tidy table has no v column
    with pytest.raises(ValueError, match="no column treatment"):
        varnexa.summary(tidy, by="treatment")


def test_the_expenditure_relations_measures_are_refused_under_the_line_as_the_tool_refuses_them(cli):
    choices = varnexa.read(BUDGET_FILES[0])
    with pytest.raises(ValueError, match="measures harp: is defined on the expenditure relation"):
        varnexa.analyze(choices, measures=["harp"])
    assert "--measures harp: is defined on the expenditure relation" in cli("analyze", "--format", "tidy",
                                                                           "--measures", "harp", BUDGET_FILES[0], check=False).stderr
    table = varnexa.analyze(choices, measures=["harp"], relation="expenditure")
    assert list(table.columns[-1:]) == ["harp"]
