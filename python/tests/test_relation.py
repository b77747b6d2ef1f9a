"""relation= and efficiency= against a plain reference of the published definitions (Warshall's
closure of the weak relation, the violations counted pair by pair as revpref counts them), and
replace= against the published robustness table."""

import os

import numpy as np
import pandas as pd
import pytest

import varnexa
from conftest import BUDGETS

PASSES = {"dictator": 146, "risk": 109, "moral": 75, "observer": 92}


def reference_counts(hold, pass_, max_hold, max_pass, efficiency=1.0):
    """GARP, SARP and WARP violations of one subject under the expenditure relation, literally."""
    n = len(hold)
    # cost[i, j]: bundle i at budget j, in the engine's order of operations.
    cost = pass_[:, None] / max_pass[None, :] + hold[:, None] / max_hold[None, :]
    own = np.diag(cost)
    usable = (max_pass != 0)[None, :] & ~np.eye(n, dtype=bool)
    same = (hold[:, None] == hold[None, :]) & (pass_[:, None] == pass_[None, :])
    weak = usable & (cost <= efficiency * own[None, :])  # cell (i, j): x_j R0 x_i
    strict = usable & ~same & (cost < efficiency * own[None, :])
    path = weak.copy()
    for k in range(n):
        path |= path[:, k:k + 1] & path[k:k + 1, :]
    back = path.T  # back[i, j]: a chain of cells from j to i, x_i R x_j
    garp = int((back & strict).sum())
    sarp = int((back & weak & ~same).sum())
    warp = int(np.triu(weak & weak.T & ~same, 1).sum())
    return {"garp": garp, "sarp": sarp, "warp": warp}


@pytest.mark.parametrize("name", sorted(PASSES))
def test_counts_and_passes_as_the_published_definitions(name):
    path = os.path.join(BUDGETS, name + ".txt")
    got = varnexa.analyze(path, mode="all", relation="expenditure", measures="ccei")
    assert list(got.columns[:5]) == ["user_id", "mode", "confidence", "relation", "e"]
    assert (got["relation"] == "expenditure").all()
    assert (got["e"] == got["ccei"]).all()
    data = varnexa.read(path)
    want = {}
    for user, rows in data.groupby("user_id", sort=False):
        counts = reference_counts(*(rows[c].to_numpy() for c in ("hold", "pass", "max_hold", "max_pass")))
        for mode, count in counts.items():
            want[(str(user), mode)] = count
    for row in got.itertuples():
        assert row.violations == want[(row.user_id, row.mode)], (row.user_id, row.mode)
    garp = got[got["mode"] == "garp"]
    assert int((garp["violations"] == 0).sum()) == PASSES[name]
    line = varnexa.analyze(path, mode="garp", measures="ccei")
    assert "relation" not in line.columns
    assert (line["ccei"].to_numpy() == garp["ccei"].to_numpy()).all()


def test_efficiency_and_refusals():
    path = os.path.join(BUDGETS, "dictator.txt")
    loose = varnexa.analyze(path, mode="garp", relation="expenditure", efficiency=0.95)
    tight = varnexa.analyze(path, mode="garp", relation="expenditure")
    assert (loose["violations"] <= tight["violations"]).all()
    assert (loose["violations"] == 0).sum() > (tight["violations"] == 0).sum()
    with pytest.raises(ValueError, match="efficiency: needs the expenditure relation"):
        varnexa.analyze(path, efficiency=0.9)
    with pytest.raises(ValueError, match="efficiency: must be a number above 0 and at most 1"):
        varnexa.analyze(path, relation="expenditure", efficiency=0)
    with pytest.raises(ValueError, match="relation: must be line or expenditure"):
        varnexa.analyze(path, relation="budget")
    goods = pd.DataFrame({"id": [1, 1], "p1": [1.0, 1.0], "p2": [1.0, 2.0], "x1": [2.0, 0.0], "x2": [0.0, 1.0]})
    with pytest.raises(ValueError, match="relation: prices and quantities have no budget line"):
        varnexa.analyze(goods, relation="line")
    assert varnexa.analyze(goods, mode="garp")["violations"].tolist() == [1]


def test_power_on_the_relation():
    data = varnexa.read(os.path.join(BUDGETS, "dictator.txt"))
    one = data[data["user_id"] == "127"]
    assert varnexa.power(one, draws=50)["predictive_success"].tolist() == [0.0]
    assert varnexa.power(one, draws=50, relation="expenditure")["predictive_success"].tolist() == [1.0]


def test_undominated_replacement_gives_the_published_robustness_share():
    dictator = varnexa.read(os.path.join(BUDGETS, "dictator.txt"))
    share = (dictator["hold"] / (dictator["hold"] + dictator["pass"])).groupby(dictator["user_id"]).agg(lambda s: s.to_numpy().mean())
    selfish = set(share[share > 0.95].index)
    assert len(selfish) == 103
    moral, risk = (varnexa.read(os.path.join(BUDGETS, name + ".txt")) for name in ("moral", "risk"))
    moral, risk = (frame[frame["user_id"].isin(selfish)] for frame in (moral, risk))
    got = varnexa.compare(moral, risk, draws=2000, mu=0.1, seed=1, replace="undominated")
    # Published .592; the Monte-Carlo standard error of the difference is about 0.02.
    assert abs((got["p"] < 0.05).mean() - 0.592) < 0.05
    with pytest.raises(ValueError, match="replace: must be line or undominated"):
        varnexa.compare(moral, risk, draws=10, replace="whole")
