"""Shared fixtures: the repository's budget data and the command-line tool the results are held
against (VARNEXA_CLI, else the optimised build's)."""

import os
import subprocess

import numpy as np
import pandas as pd
import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUDGETS = os.path.join(ROOT, "tests", "data", "budgets")
BUDGET_FILES = [os.path.join(BUDGETS, name + ".txt") for name in ("dictator", "moral", "observer", "risk")]


def _cli_path():
    for path in (os.environ.get("VARNEXA_CLI"), os.path.join(ROOT, "build", "release", "cli", "varnexa-cli"),
                 os.path.join(ROOT, "build", "rel", "cli", "varnexa-cli")):
        if path and os.access(path, os.X_OK):
            return path
    return None


@pytest.fixture(scope="session")
def cli():
    """Runs varnexa-cli with the given arguments; its completed process (stdout and stderr as text)."""
    path = _cli_path()
    if path is None:
        pytest.skip("no varnexa-cli built (set VARNEXA_CLI)")

    def run(*args, check=True):
        done = subprocess.run([path, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if check and done.returncode != 0:
            raise AssertionError(f"varnexa-cli {' '.join(args)}: {done.returncode}: {done.stderr}")
        return done

    return run


# The tidy columns whose empty cell is a missing value; an id or a source is never missing.
MISSING_ALLOWED = ("ev", "v", "v_lower", "ccei", "mpi_min", "mpi_min_upper", "mpi_max", "e_cycle")


def read_tidy(text):
    """The tool's tidy text as a DataFrame of the same doubles (ids as text, an empty ev as NaN)."""
    import io

    return pd.read_csv(io.StringIO(text), float_precision="round_trip", dtype={"user_id": object, "source": object, "confidence": np.float64, "e": np.float64,
                              "ev": np.float64},
                       keep_default_na=False, na_values={name: [""] for name in MISSING_ALLOWED})


def random_frame(users, choices, seed=1):
    """Random choices on random budget lines, user ids 0 to users - 1."""
    rng = np.random.default_rng(seed)
    n = users * choices
    max_hold = rng.uniform(10, 100, n)
    max_pass = rng.uniform(10, 100, n)
    t = rng.uniform(0, 1, n)
    return pd.DataFrame({"user_id": np.repeat(np.arange(users), choices), "hold": t * max_hold,
                         "pass": (1 - t) * max_pass, "max_hold": max_hold, "max_pass": max_pass})
