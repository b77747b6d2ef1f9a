"""varnexa.dask.analyze on a local cluster of two processes gives varnexa.analyze's table."""

import numpy as np
import pandas as pd
import pytest

import varnexa
from conftest import BUDGET_FILES

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")
import varnexa.dask  # noqa: E402  (needs Dask)


def _in_key_order(table):
    modes = {m: k for k, m in enumerate(varnexa.MODES)}
    order = sorted(range(len(table)), key=lambda i: (table["user_id"].iloc[i].encode(), modes[table["mode"].iloc[i]]))
    return table.iloc[order].reset_index(drop=True)


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def test_a_cluster_gives_the_table_of_the_whole_frame(client):
    choices = pd.concat([varnexa.read(BUDGET_FILES[0]), varnexa.read(BUDGET_FILES[1]).assign(
        user_id=lambda f: "m" + f["user_id"])], ignore_index=True)
    # Partitions that cut through users, so the shuffle has to bring each user's rows together.
    ddf = dd.from_pandas(choices, npartitions=7, sort=False)
    got = varnexa.dask.analyze(ddf, mode="all", measures=["ccei", "mpi"])
    assert list(got.columns) == list(got._meta.columns)
    whole = varnexa.analyze(choices, mode="all", measures=["ccei", "mpi"])
    pd.testing.assert_frame_equal(_in_key_order(got.compute()), whole.reset_index(drop=True))


def test_the_rows_of_a_user_keep_their_order(client):
    # The greedy estimate depends on the order of a user's choices: reversing one user's rows
    # changes it, and the cluster must see the order the frame has.
    one = varnexa.read(BUDGET_FILES[2])
    one = one[one["user_id"] == one["user_id"].iloc[0]]
    for frame in (one, one.iloc[::-1]):
        ddf = dd.from_pandas(frame.reset_index(drop=True), npartitions=3, sort=False)
        pd.testing.assert_frame_equal(varnexa.dask.analyze(ddf, mode="sarp").compute().reset_index(drop=True),
                                      varnexa.analyze(frame, mode="sarp"))


def test_refuses_a_pandas_frame():
    with pytest.raises(TypeError, match="dask DataFrame"):
        varnexa.dask.analyze(pd.DataFrame({"user_id": ["1"]}))
