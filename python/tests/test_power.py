"""power, baseline and compare: the command-line tool's tables, the same doubles for the same seed."""

import os
import re
import signal
import threading
import time
import warnings

import pandas as pd
import pytest

import varnexa
from conftest import BUDGETS, random_frame, read_tidy


@pytest.fixture(scope="module")
def subsets(tmp_path_factory):
    """A few subjects of the dictator and risk files: dictator's first five, risk's first four
    (so that one dictator subject has no partner in compare)."""
    folder = tmp_path_factory.mktemp("budgets")
    paths = {}
    for name, users in (("dictator", 5), ("risk", 4)):
        kept, lines = [], []
        with open(os.path.join(BUDGETS, name + ".txt"), encoding="utf-8") as f:
            for line in f:
                user = line.split("\t", 1)[0]
                if user not in kept:
                    if len(kept) == users:
                        continue
                    kept.append(user)
                lines.append(line)
        paths[name] = str(folder / (name + ".txt"))
        with open(paths[name], "w", encoding="utf-8") as f:
            f.writelines(lines)
    return paths


# (function, the tool's options, the same as keyword arguments, the inputs); every draw count small.
CASES = [
    ("power", ["--draws", "40"], {"draws": 40}, ["dictator"]),
    ("power", ["--draws", "25", "--mode", "all", "--confidence", "0.5", "--seed", "7"],
     {"draws": 25, "mode": "all", "confidence": 0.5, "seed": 7}, ["dictator"]),
    ("power", ["--draws", "30", "--kind", "undominated", "--mode", "sarp"],
     {"draws": 30, "kind": "undominated", "mode": "sarp"}, ["risk"]),
    ("power", ["--draws", "30", "--kind", "mix", "--mu", "0.25", "--seed", "0"],
     {"draws": 30, "kind": "mix", "mu": 0.25, "seed": 0}, ["dictator"]),
    ("power", ["--draws", "3", "--kind", "mix", "--mu", "0.05", "--measures", "v", "--mode", "warp"],
     {"draws": 3, "kind": "mix", "mu": 0.05, "measures": "v", "mode": "warp"}, ["dictator"]),
    ("baseline", ["--sets", "200"], {"sets": 200}, ["dictator"]),
    ("baseline", ["--sets", "120", "--budgets-per-set", "20", "--mode", "warp", "--seed", "3"],
     {"sets": 120, "budgets_per_set": 20, "mode": "warp", "seed": 3}, ["risk"]),
    ("compare", ["--draws", "50"], {"draws": 50}, ["dictator", "risk"]),
    ("compare", ["--draws", "40", "--mu", "0.2", "--epsilon", "0.01", "--mode", "sarp", "--seed", "9"],
     {"draws": 40, "mu": 0.2, "epsilon": 0.01, "mode": "sarp", "seed": 9}, ["risk", "dictator"]),
]


def _read_table(text):
    """The tool's table: texts as object, counts as int64, every other column float64 (a cell the
    text writes as "1" is still the double 1)."""
    frame = read_tidy(text)
    for name in frame.columns:
        if name in ("user_id", "mode", "measure"):
            frame[name] = frame[name].astype(object)
        elif name not in ("draws", "sets"):
            frame[name] = frame[name].astype("float64")
    return frame


def _call(function, inputs, subsets, **kwargs):
    return getattr(varnexa, function)(*(subsets[name] for name in inputs), **kwargs)


@pytest.mark.parametrize("function,options,kwargs,inputs", CASES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(CASES)])
def test_same_doubles_as_the_tool(cli, subsets, function, options, kwargs, inputs):
    done = cli(function, *options, "--format", "tidy", *(subsets[name] for name in inputs))
    expected = _read_table(done.stdout)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = _call(function, inputs, subsets, **kwargs)
    pd.testing.assert_frame_equal(got, expected, check_exact=True)
    # The matching's warnings are the tool's lines.
    tool_notes = [line.removeprefix("varnexa-cli: warning: ") for line in done.stderr.splitlines()]
    assert [str(w.message) for w in caught] == tool_notes


@pytest.mark.parametrize("function,kwargs,inputs", [
    ("power", {"draws": 60, "mode": "all", "kind": "mix", "mu": 0.5}, ["dictator"]),
    ("baseline", {"sets": 300}, ["dictator"]),
    ("compare", {"draws": 60, "mu": 0.1}, ["dictator", "risk"]),
])
def test_threads_give_the_same_table(subsets, function, kwargs, inputs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        one = _call(function, inputs, subsets, jobs=1, **kwargs)
        four = _call(function, inputs, subsets, jobs=4, **kwargs)
    pd.testing.assert_frame_equal(one, four, check_exact=True)


@pytest.mark.parametrize("function,options,kwargs,inputs", [
    ("power", ["--draws", "5", "--measures", "v"], {"draws": 5, "measures": "v"}, ["dictator"]),
    ("baseline", ["--sets", "20"], {"sets": 20}, ["dictator"]),
    ("compare", ["--draws", "5"], {"draws": 5}, ["dictator", "risk"]),
])
def test_work_beyond_max_memory_raises_the_tools_message(cli, subsets, function, options, kwargs, inputs):
    done = cli(function, *options, "--max-memory", "0.0001", *(subsets[name] for name in inputs), check=False)
    assert done.returncode == 1
    message = (done.stderr.splitlines()[-1].removeprefix("varnexa-cli: ")  # after the matching's warnings
               .replace("--max-memory", "max_memory").replace("--budgets-per-set", "budgets_per_set"))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with pytest.raises(MemoryError, match="^" + re.escape(message) + "$"):
            _call(function, inputs, subsets, max_memory=0.0001, **kwargs)
        roomy = _call(function, inputs, subsets, max_memory=100, jobs=3, **kwargs)
        pd.testing.assert_frame_equal(roomy, _call(function, inputs, subsets, **kwargs), check_exact=True)


UNEQUAL = random_frame(2, 4).iloc[:-1]  # the second subject faced one budget fewer


@pytest.mark.parametrize("function,kwargs,message", [
    ("power", {"kind": "random"}, "kind: must be uniform, undominated or mix, not 'random'"),
    ("power", {"kind": "mix"}, "kind mix: needs mu (the share of choices replaced)"),
    ("power", {"mu": 0.5}, "mu: only with kind mix"),
    ("power", {"kind": "mix", "mu": 1.5}, "mu: must be between 0 and 1"),
    ("power", {"draws": 0}, "draws: must be a whole number of at least 1"),
    ("power", {"draws": 2.5}, "draws: must be a whole number of at least 1"),
    ("power", {"measures": "ccei"}, "measures: unknown measure 'ccei' (v only)"),
    ("power", {"mode": "axp"}, "mode: must be sarp, garp, warp or all, not 'axp'"),
    ("power", {"confidence": -1}, "confidence: must not be negative"),
    ("power", {"seed": -1}, "seed: must be a whole number of at least 0"),
    ("power", {"jobs": 0}, "jobs: must be at least 1"),
    ("baseline", {"sets": 0}, "sets: must be a whole number of at least 1"),
    ("baseline", {"sets": 5, "budgets_per_set": 0}, "budgets_per_set: must be a whole number from 1 to 1000000"),
    ("baseline", {"sets": 5, "mode": "all"}, "mode: must be sarp, garp or warp, not 'all'"),
    ("baseline", {"sets": 5, "data": UNEQUAL},
     "budgets_per_set: needed, since the subjects face different numbers of budgets"),
    ("compare", {"epsilon": 2}, "epsilon: must be between 0 and 1"),
    ("compare", {"mu": -0.1}, "mu: must be between 0 and 1"),
    ("compare", {"confidence": float("nan")}, "confidence: must be a finite number"),
])
def test_bad_options_are_refused(function, kwargs, message):
    data = kwargs.pop("data", random_frame(2, 4))
    args = (data, data) if function == "compare" else (data,)
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
        getattr(varnexa, function)(*args, **kwargs)


def test_bad_data_is_refused_with_the_tools_message():
    frame = random_frame(2, 4)
    frame.loc[2, "pass"] = -1.0
    with pytest.raises(ValueError, match="^Negative value in line 3, column 3$"):
        varnexa.power(frame, draws=5)


def test_progress_is_reported_to_the_end(subsets):
    calls = []
    varnexa.power(subsets["dictator"], draws=50, progress=lambda done, total: calls.append((done, total)))
    assert calls and calls[-1][0] == calls[-1][1] > 0
    assert all(done <= total for done, total in calls)


def test_ctrl_c_stops_a_long_run():
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    start = time.monotonic()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        varnexa.power(random_frame(40, 50, seed=3), draws=10_000_000, jobs=2)
    timer.join()
    assert time.monotonic() - start < 10
