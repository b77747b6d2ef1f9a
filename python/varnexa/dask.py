"""Studies larger than one machine: ``varnexa.analyze`` over a Dask DataFrame, on a Dask cluster.

    >>> import dask.dataframe as dd, varnexa.dask
    >>> choices = dd.read_csv("waves-*.csv", dtype={"user_id": str})
    >>> table = varnexa.dask.analyze(choices, mode="all", measures=["ccei"]).compute()

Each user's rows are gathered into one partition (a shuffle on the user id), kept in the order they
have in the Dask DataFrame, and analysed there by ``varnexa.analyze`` with one thread, since the
cluster's workers already run in parallel. The order matters: the greedy estimate of V (and the
choice numbers of ``e_cycle``) follow the order of a user's choices, as they do in a file.
"""

from __future__ import annotations

import functools
from typing import Any, Optional, Sequence

import numpy as np
import pandas as pd

import varnexa

__all__ = ["analyze"]

# The columns that keep each row's place in the Dask DataFrame across the shuffle.
_PART = "__varnexa_partition"
_POS = "__varnexa_position"


def _place_rows(frame: pd.DataFrame, partition_info: Optional[dict] = None) -> pd.DataFrame:
    number = partition_info["number"] if partition_info else 0
    return frame.assign(**{_PART: np.int64(number), _POS: np.arange(len(frame), dtype=np.int64)})


def _user_column(columns: Sequence[str], names: Sequence[str]) -> str:
    """The user id column: the first of ``columns`` in the five-column form, else the frame's first
    column (the general form of prices and quantities has its id first, whatever its name)."""
    return columns[0] if all(c in names for c in columns) else names[0]


def _analyze_partition(frame: pd.DataFrame, options: dict, meta: pd.DataFrame) -> pd.DataFrame:
    if len(frame) == 0:
        return meta
    frame = frame.sort_values([_PART, _POS], kind="stable").drop(columns=[_PART, _POS])
    return varnexa.analyze(frame, jobs=1, **options)


def analyze(data: Any, mode: str = "sarp", confidence: float = 0.0, measures: Sequence[str] = (),
            columns: Sequence[str] = varnexa.COLUMNS, max_memory: Optional[float] = None,
            v_budget: Optional[float] = None, npartitions: Optional[int] = None) -> Any:
    """``varnexa.analyze`` of a Dask DataFrame: a Dask DataFrame of the same tidy table, with its
    schema given (``meta``), computed on the cluster when you call ``.compute()``.

    data: a Dask DataFrame in either form ``varnexa.analyze`` takes (the five columns named by
        ``columns``, or an id column followed by prices and quantities named as in a file's header).
    mode, confidence, measures, columns, max_memory, v_budget: as for ``varnexa.analyze``; each
        worker analyses its users with ``jobs=1``.
    npartitions: the partitions of the result (default: those of data).

    No user is split across partitions and a user's rows keep their order. The users come out
    grouped by partition, each partition's in the tool's key order: sort the computed table (say by
    ``user_id`` and ``mode``) where the order of users matters. Raises what ``varnexa.analyze``
    raises, when the table is computed.
    """
    import dask.dataframe as dd  # only callers of this module need Dask

    if not isinstance(data, dd.DataFrame):
        raise TypeError("varnexa.dask.analyze: data must be a dask DataFrame (use varnexa.analyze for a pandas one)")
    options = dict(mode=mode, confidence=confidence, measures=measures, columns=columns, max_memory=max_memory,
                   v_budget=v_budget)
    names = [str(c) for c in data.columns]
    user = _user_column(columns, names)
    # The schema: the table of a one-choice user in the same form, with no rows.
    sample = data._meta_nonempty.iloc[:1].copy()
    meta = varnexa.analyze(_sample_choice(sample, columns, names), jobs=1, **options).iloc[:0]
    placed = data.map_partitions(_place_rows, meta=_place_rows(data._meta))
    gathered = placed.shuffle(on=user, npartitions=npartitions or data.npartitions)
    return gathered.map_partitions(functools.partial(_analyze_partition, options=options, meta=meta), meta=meta)


def _sample_choice(sample: pd.DataFrame, columns: Sequence[str], names: Sequence[str]) -> pd.DataFrame:
    """One valid choice in the frame's form and dtypes, for the result's schema."""
    sample = sample.copy()
    for k, name in enumerate(names):
        if k == 0 or sample[name].dtype.kind not in "iufb":
            continue
        sample[name] = sample[name].astype(np.float64) * 0 + (2.0 if name == columns[3] or name == columns[4] else 1.0)
    return sample
