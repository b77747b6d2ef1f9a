"""varnexa.utility against varnexa-cli utility: the same rows and the same doubles, the users left
out named in a warning."""

import io
import warnings

import numpy as np
import pandas as pd
import pytest

import varnexa
from conftest import BUDGET_FILES

# User a passes GARP in the expenditure relation; user b fails until exact V's choice goes.
ROWS = pd.DataFrame({"user_id": ["a", "a", "b", "b", "b"], "hold": [50, 20, 20, 50, 10], "pass": [50, 20, 80, 50, 10],
                     "max_hold": [100, 50, 100, 60, 40], "max_pass": [100, 50, 100, 200, 40]})


def read_table(text):
    return pd.read_csv(io.StringIO(text), float_precision="round_trip", dtype={"user_id": object})


@pytest.mark.parametrize("path", BUDGET_FILES[:2])
@pytest.mark.parametrize("options,kwargs", [
    ([], {}),
    (["--drop-v", "--at", "40,30"], {"drop_v": True, "at": (40, 30)}),
])
def test_same_table_as_the_tool(cli, path, options, kwargs):
    done = cli("utility", *options, path)
    expected = read_table(done.stdout)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = varnexa.utility(path, **kwargs)
    pd.testing.assert_frame_equal(got, expected, check_exact=True, check_dtype=False)
    assert got["choice"].dtype == np.int64
    # The tool's notes on standard error, word for word but for the option's name.
    notes = [line[len("varnexa-cli: note: "):].replace("--drop-v", "drop_v") for line in done.stderr.splitlines()]
    assert [str(w.message) for w in caught] == notes


def test_failing_users_are_named_and_a_bundle_adds_u_at():
    with pytest.warns(UserWarning, match=r"no Afriat numbers for user b: the choices fail GARP in the expenditure "
                                         r"relation \(drop_v drops exact V's choices first\)"):
        frame = varnexa.utility(ROWS, at=(40, 30))
    assert list(frame.columns) == ["user_id", "choice", "u", "lambda", "u_at"]
    assert frame["user_id"].tolist() == ["a", "a"]
    assert frame["choice"].tolist() == [1, 2]
    assert frame["u"].tolist() == [0.0, -0.6]
    assert frame["lambda"].tolist() == [1.0, 1.25]
    assert frame["u_at"].tolist() == [-0.30000000000000004] * 2  # choice 1's plane at (40, 30): 0.3 + 0.4 - 1
    dropped = varnexa.utility(ROWS, user="b", drop_v=True)
    assert dropped["choice"].tolist() == [2, 3]


@pytest.mark.parametrize("kwargs,message", [
    ({"user": "z"}, "no user z in the input"),
    ({"at": (1, 2, 3)}, "the bundle has 3 quantities; the data have 2 goods"),
    ({"at": (1, float("nan"))}, "at: must be finite numbers"),
])
def test_bad_requests_are_refused(kwargs, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        varnexa.utility(ROWS, **kwargs)
