"""analyze's per-choice table and its degree, symmetric and search_nodes arguments: the tool's
files and columns, value for value."""

import io
import os

import numpy as np
import pandas as pd
import pytest

import varnexa
from conftest import BUDGET_FILES, read_tidy

RISK = BUDGET_FILES[3]
BOUNDED = ("v", "v_lower", "varian", "varian_lower", "varian_upper", "nmci", "nmci_lower", "nmci_upper", "harp",
           "e_cycle")


def _tool_frame(text):
    """The tool's tidy text with the package's dtypes: counts Int64, e_cycle str or None."""
    frame = pd.read_csv(io.StringIO(text), float_precision="round_trip",
                        dtype={"user_id": object, "confidence": np.float64, "e": np.float64, "ev": np.float64},
                        keep_default_na=False, na_values={name: [""] for name in BOUNDED + ("ev",)})
    for name in ("v", "v_lower"):
        if name in frame:
            frame[name] = frame[name].astype("Int64")
    if "e_cycle" in frame:
        frame["e_cycle"] = frame["e_cycle"].astype(object).where(frame["e_cycle"].notna(), None)
    return frame


def _tool_per_choice(path):
    frame = pd.read_csv(path, float_precision="round_trip", dtype={"user_id": object}, keep_default_na=False,
                        na_values={"dropped": [""], "varian_e": [""]})
    for name in ("choice", "dropped", "on_e_cycle"):
        frame[name] = frame[name].astype("Int64")
    return frame


def test_per_choice_is_the_tools_file(cli, tmp_path):
    # 20,000 search nodes prove most subjects of this data and leave a few unproven, whose cells
    # are then missing.
    target = tmp_path / "per-choice.csv"
    text = cli("analyze", "--relation", "expenditure", "--format", "tidy", "--per-choice", str(target),
               "--search-nodes", "20000", RISK)
    table, choices = varnexa.analyze(RISK, relation="expenditure", per_choice=True, search_nodes=20000)
    pd.testing.assert_frame_equal(table, _tool_frame(text.stdout), check_exact=True)
    pd.testing.assert_frame_equal(choices, _tool_per_choice(target), check_exact=True)
    users = table.set_index("user_id")
    by_user = choices.groupby("user_id", sort=False)
    for cell, value in (("dropped", "v"), ("varian_e", "varian")):
        assert (by_user[cell].apply(lambda s: s.isna().any()) == users[value].isna()).all()
    assert users["varian"].isna().any() and users["varian"].notna().any()
    proven = users["v"].dropna()
    assert (by_user["dropped"].sum()[proven.index].astype("Int64") == proven).all()


def test_per_choice_by_group_starts_with_the_source():
    frame = varnexa.read(RISK)
    frame["half"] = np.where(frame.index < len(frame) // 2, "a", "b")
    _, choices = varnexa.analyze(frame, by="half", relation="expenditure", per_choice=True, search_nodes=1000)
    assert list(choices.columns) == ["source", "user_id", "choice", "dropped", "varian_e", "on_e_cycle"]
    assert choices["source"].unique().tolist() == ["a", "b"]


@pytest.mark.parametrize("kwargs,args", [
    (dict(degree=0.5, measures=["varian", "nmci"], search_nodes=2000),
     ["--degree", "0.5", "--measures", "varian,nmci", "--search-nodes", "2000"]),
    (dict(symmetric=True, measures=["varian", "harp"], search_nodes=2000),
     ["--symmetric", "--measures", "varian,harp", "--search-nodes", "2000"]),
])
def test_degree_symmetric_and_search_nodes_are_the_tools(cli, kwargs, args):
    text = cli("analyze", "--relation", "expenditure", "--format", "tidy", *args, RISK)
    got = varnexa.analyze(RISK, relation="expenditure", **kwargs)
    pd.testing.assert_frame_equal(got, _tool_frame(text.stdout), check_exact=True)


@pytest.mark.parametrize("kwargs,message,args", [
    (dict(degree=0), "degree: must be a number above 0", ["--degree", "0"]),
    (dict(degree="x"), "degree: must be a number above 0", ["--degree", "x"]),
    (dict(search_nodes=0), "search_nodes: must be at least 1", ["--search-nodes", "0"]),
    (dict(search_nodes=2.5), "search_nodes: must be a whole number", ["--search-nodes", "2.5"]),
    (dict(symmetric=True), "symmetric: needs measures (varian", ["--symmetric"]),
    (dict(symmetric=True, measures=["v"]), "symmetric: v has no symmetric version", ["--symmetric", "--measures", "v"]),
    (dict(per_choice=True, mode="all"), "per_choice: one axiom at a time", ["--per-choice", "x.csv", "--mode", "all"]),
    (dict(per_choice=True, symmetric=True, measures=["varian"]),
     "per_choice: exact V's set and the cycle behind E have no symmetric version",
     ["--per-choice", "x.csv", "--symmetric", "--measures", "varian"]),
])
def test_bad_arguments_get_the_tools_message(cli, kwargs, message, args):
    with pytest.raises(ValueError) as raised:
        varnexa.analyze(RISK, relation="expenditure", **kwargs)
    assert str(raised.value).startswith(message)
    # The tool's own words, with its dashes.
    words = message.replace("per_choice", "--per-choice").replace("search_nodes", "--search-nodes") \
        .replace("degree:", "--degree:").replace("symmetric: needs measures", "--symmetric: needs --measures") \
        .replace("symmetric: v", "--symmetric: v")
    done = cli("analyze", "--relation", "expenditure", "--format", "tidy", *args, RISK, check=False)
    assert done.returncode == 2 and words in done.stderr, done.stderr


def test_per_choice_needs_the_expenditure_relation():
    with pytest.raises(ValueError, match=r"^per_choice: varian_e is Varian's index, defined on the expenditure "
                                         r"relation: add relation=\"expenditure\"$"):
        varnexa.analyze(RISK, per_choice=True)
