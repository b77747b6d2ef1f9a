"""Revealed-preference analysis of budget-experiment choices (WARP, SARP, GARP) from Python.

The functions run the engine of varnexa-cli in this process: a number here is the same double
that ``varnexa-cli analyze --format tidy`` prints.

    >>> import varnexa
    >>> choices = varnexa.read("data.txt")          # or any DataFrame of five columns
    >>> table = varnexa.analyze(choices, mode="all")
    >>> table.groupby("mode")["e"].mean()

Released under the MIT licence; CITATION.cff in the sources says how to cite it. Each function's
docstring names the sources of its methods under References.
"""

from __future__ import annotations

import json
import os
import sys
from typing import Any, Callable, Dict, Iterable, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
import pandas as pd

from . import _varnexa

__all__ = ["analyze", "summary", "read", "details", "recover", "random_stats", "RandomStats", "power", "baseline",
           "compare", "from_prices", "utility", "COLUMNS", "MODES"]

#: The five columns of the choice data, in order: user id, hold, pass, max hold, max pass.
COLUMNS: Tuple[str, str, str, str, str] = ("user_id", "hold", "pass", "max_hold", "max_pass")
#: The axioms; ``mode="all"`` tests each of them, one row per user and axiom.
MODES: Tuple[str, str, str] = ("sarp", "garp", "warp")

Data = Union[pd.DataFrame, np.ndarray, Sequence[Any], str, "os.PathLike[str]"]


def _is_path(data: Any) -> bool:
    return isinstance(data, (str, bytes, os.PathLike))


def _id_texts(ids: Any) -> list:
    """User ids as the engine's texts: numbers as the tool writes a numeric first column."""
    values = np.asarray(ids)
    if values.dtype.kind in "iu":
        # Integers as they are: an id beyond 2^53 keeps its digits, as the tool keeps a text's.
        return _varnexa.user_id_texts(values)
    if values.dtype.kind in "fb":
        return _varnexa.user_id_texts(values.astype(np.float64))
    return [str(v) for v in values]


def _refuse_non_numbers(column: Any, name: str) -> None:
    """Dates, durations and complex numbers are no amounts: refused, not read as their codes."""
    if column.dtype.kind in "mMc":
        raise ValueError(f"column {name!r}: not a number ({column.dtype})")


def _codes(ids: Any) -> Tuple[Any, list]:
    """Each row's user as a position in the list of id texts (-1 where the id is missing)."""
    codes, uniques = pd.factorize(pd.Series(np.asarray(ids, dtype=object) if not hasattr(ids, "dtype") else ids),
                                  sort=False)
    return codes.astype(np.int64, copy=False), _id_texts(uniques)


def _table_from_columns(ids: Any, values: Sequence[Any]) -> Any:
    columns = [np.ascontiguousarray(v, dtype=np.float64) for v in values]
    return _varnexa.Table.from_columns(*_codes(ids), *columns)


def _goods_table(frame: pd.DataFrame, by: Optional[str]) -> Any:
    """The table of a frame in the general form (the id column first, then prices and quantities
    named as in a file's header), or None when its column names are not of that form."""
    if by is not None and by in frame.columns:
        frame = frame.drop(columns=[by])
    names = [str(c) for c in frame.columns]
    if len(names) < 3 or not _varnexa.is_goods_header(names):
        return None
    values = []
    for k in range(1, len(names)):
        column = frame.iloc[:, k]
        _refuse_non_numbers(column, names[k])
        if column.dtype.kind not in "iufb":
            # Cells that are no numbers become NaN, refused as the tool refuses such a field.
            column = pd.to_numeric(column, errors="coerce")
        # A float64 column of the frame is handed over as it is stored, without a copy.
        values.append(column.to_numpy(dtype=np.float64, copy=False))
    return _varnexa.Table.from_goods(*_codes(frame.iloc[:, 0]), names, values)


def _frame_table(frame: pd.DataFrame, columns: Sequence[str], by: Optional[str]) -> Any:
    """The table of a frame of the five columns, else of the general form."""
    if len(columns) != 5 or not all(c in frame.columns for c in columns):
        table = _goods_table(frame, by)
        if table is not None:
            return table
    ids, values = _frame_columns(frame, columns)
    return _table_from_columns(ids, values)


def _frame_columns(frame: pd.DataFrame, columns: Sequence[str]) -> Tuple[Any, list]:
    if len(columns) != 5:
        raise ValueError("columns: must name five columns: user id, hold, pass, max hold, max pass")
    missing = [c for c in columns if c not in frame.columns]
    if missing:
        raise ValueError("columns: no column " + ", ".join(repr(c) for c in missing) + " in the data")
    values = []
    for c in columns[1:]:
        column = frame[c]
        _refuse_non_numbers(column, c)
        if column.dtype.kind not in "iuf":
            try:
                column = pd.to_numeric(column)
            except (TypeError, ValueError) as error:
                raise ValueError(f"column {c!r}: not a number ({error})") from None
        # A float64 column of the frame is handed over as it is stored, without a copy.
        values.append(column.to_numpy(dtype=np.float64, copy=False))
    return frame[columns[0]], values


def _tables(data: Data, columns: Sequence[str], by: Optional[str], jobs: Optional[int]) -> Tuple[list, list]:
    """The engine's tables of data, and their source names when by groups them."""
    if _is_path(data):
        if by is not None:
            raise ValueError("by: needs a DataFrame (a file is one source)")
        table, notes = _varnexa.Table.from_file(os.fspath(data), jobs)
        _warn(notes)
        return [table], []
    if isinstance(data, pd.DataFrame):
        if by is not None:
            if by not in data.columns:
                raise ValueError(f"by: no column {by!r} in the data")
            tables, sources = [], []
            for key, group in data.groupby(by, sort=False, dropna=False):
                tables.append(_frame_table(group, columns, by))
                sources.append(str(key[0] if isinstance(key, tuple) and len(key) == 1 else key))
            return tables, sources
        return [_frame_table(data, columns, None)], []
    if by is not None:
        raise ValueError("by: needs a DataFrame")
    if isinstance(data, np.ndarray) and data.ndim == 2:
        if data.shape[1] != 5:
            raise ValueError("data: a two-dimensional array needs five columns")
        return [_table_from_columns(data[:, 0], [data[:, k] for k in range(1, 5)])], []
    parts = list(data)
    if len(parts) != 5:
        raise ValueError("data: needs five columns: user id, hold, pass, max hold, max pass")
    return [_table_from_columns(parts[0], parts[1:])], []


def _warn(notes: Iterable[str]) -> None:
    import warnings

    for note in notes:
        warnings.warn(note[len("warning: "):] if note.startswith("warning: ") else note, stacklevel=3)


class _StderrBar:
    """A progress line on standard error, for when tqdm is not installed."""

    def __init__(self, total: int) -> None:
        self.total = total
        self.shown = -1

    def __call__(self, done: int, total: int) -> None:
        width = 40
        filled = done * width // total if total else width
        if filled != self.shown or done == total:
            self.shown = filled
            sys.stderr.write(f"\r[{'#' * filled}{' ' * (width - filled)}] {done}/{total}")
            sys.stderr.flush()

    def close(self) -> None:
        sys.stderr.write("\r\033[K")
        sys.stderr.flush()


class _TqdmBar:
    def __init__(self, total: int, tqdm: Any) -> None:
        self.bar = tqdm(total=total, unit="user")
        self.done = 0

    def __call__(self, done: int, total: int) -> None:
        self.bar.total = total
        self.bar.update(done - self.done)
        self.done = done

    def close(self) -> None:
        self.bar.close()


def _progress_bar(progress: Union[bool, Callable[[int, int], None]], total: int) -> Any:
    if callable(progress):
        return progress
    if not progress:
        return None
    try:
        from tqdm.auto import tqdm
    except ImportError:
        return _StderrBar(total)
    return _TqdmBar(total, tqdm)


def _modes(mode: str) -> list:
    name = str(mode).lower()
    if name == "all":
        return list(MODES)
    if name not in MODES:
        raise ValueError(f"mode: must be sarp, garp, warp or all, not {mode!r}")
    return [name]


def _tidy_frame(columns: Dict[str, Any]) -> pd.DataFrame:
    kinds = columns.pop("extra_kinds")
    frame = pd.DataFrame({name: columns[name] for name in _varnexa.tidy_columns if name in columns})
    if "relation" in columns:  # the relation named, after the confidence as the tool writes it
        frame.insert(int(frame.columns.get_loc("confidence")) + 1, "relation", pd.Series(columns["relation"], dtype=object))
    if "symmetric" in columns:  # after the relation (or the confidence), as the tool writes it
        after = "relation" if "relation" in frame else "confidence"
        frame.insert(int(frame.columns.get_loc(after)) + 1, "symmetric", columns["symmetric"])
    for name in ("source", "user_id", "mode"):
        if name in frame:
            frame[name] = frame[name].astype(object)
    # The extra measures' columns, in the tool's order: numbers float64 (NaN where missing),
    # counts integers with missing values (Int64), texts str or None.
    for name, kind in kinds.items():
        values = columns[name]
        if kind == "count":
            frame[name] = pd.array(values, dtype="Int64")
        elif kind == "text":
            frame[name] = pd.Series(values, dtype=object)
        else:
            frame[name] = values
    return frame


def _per_choice_frame(columns: Dict[str, Any]) -> pd.DataFrame:
    """The per-choice table's columns as the tool writes them: counts and flags Int64 (missing
    where a search ran out of its budget), varian_e float64 (NaN there)."""
    kinds = columns.pop("per_choice_kinds")
    frame = pd.DataFrame(columns)
    for name in ("source", "user_id"):
        if name in frame:
            frame[name] = frame[name].astype(object)
    for name, kind in kinds.items():
        if kind == "count":
            frame[name] = pd.array([None if v != v else int(v) for v in columns[name]], dtype="Int64")
    return frame


def analyze(
    data: Data,
    mode: str = "sarp",
    confidence: float = 0.0,
    measures: Sequence[str] = (),
    jobs: Optional[int] = None,
    by: Optional[str] = None,
    progress: Union[bool, Callable[[int, int], None]] = False,
    columns: Sequence[str] = COLUMNS,
    max_memory: Optional[float] = None,
    v_budget: Optional[float] = None,
    relation: Optional[str] = None,
    efficiency: Optional[float] = None,
    degree: Optional[float] = None,
    symmetric: bool = False,
    search_nodes: Optional[int] = None,
    per_choice: bool = False,
) -> Union[pd.DataFrame, Tuple[pd.DataFrame, pd.DataFrame]]:
    """Tests every user's choices and returns the tidy table of ``varnexa-cli analyze --format tidy``.

    data: a DataFrame with the five columns named by ``columns`` (user id, hold, pass, max hold,
        max pass; one row per choice), or a DataFrame of prices and quantities of any number of
        goods named as in a file's header (the user id first, whatever its name, then p1..pK and
        x1..xK, or price_<good> and quantity_<good>; what ``read`` gives of such a file),
        a two-dimensional numpy array of five columns, a sequence
        of five one-dimensional arrays, or the path of a text or workbook file (read as
        ``read`` does). User ids may be numbers or texts; numbers become the texts the tool
        writes for a numeric first column (an integer of 2^53 or more keeps its digits; a float
        of that size, which cannot tell such ids apart, is refused). Date, duration and complex
        columns are refused. Contiguous float64 columns are read without a copy.
    mode: "sarp", "garp", "warp", or "all" for one row per user and axiom (sarp, garp, warp).
    confidence: the distance within which two bundles count as the same choice.
    measures: extra measures as ``varnexa-cli analyze --measures`` names them, each adding the
        tool's columns after data_size: "v" (v: exact V, the Houtman-Maks index, where proven within v_budget, Int64;
        v_lower: a proven lower bound), "ccei" (the standard CCEI), "mpi" (mpi_min, mpi_min_upper,
        mpi_max: the money pump bounds, NaN for a consistent user; mpi_min NaN where only its upper
        bound is known), "cycle" (e_cycle: the choices, 1-based, whose cycle stands until E's last
        drop, "12>31>12"; None without violations), "harp" and "cm" (the homothetic and the
        quasilinear efficiency), or "all" (the first four).
    jobs: worker threads; None: as many as the study's work pays for, as the tool chooses.
    by: the name of a column of data whose groups are analysed each on its own, as the tool's
        --by-file does with files: the table then starts with a "source" column holding the
        group's value as text, the groups in the order they first appear.
    progress: True draws a progress bar (tqdm where installed, else a line on standard error);
        a callable is called with (users done, users in all) instead.
    columns: the names of the five columns in data.
    max_memory: the gigabytes the engine may take for the users it examines at once (None: the
        tool's default, 4 GB or half the machine's memory); a user beyond it raises MemoryError.
    v_budget: the seconds exact V may take per user beside its search nodes (None: no clock, as
        the tool's default, so the result depends on the data alone; with seconds it depends on the
        machine, as --v-budget).
    relation: as ``--relation``: "line" (the program's own relation, the default for the five
        columns) or "expenditure" (the published one: p_j.x_i <= e p_j.x_j, strictly when <; GARP
        a cycle of weak steps with one strict step; violations counted as revpref counts them; E
        the CCEI), the only one of prices and quantities. Given, the table gains a column
        "relation" after "confidence".
    efficiency: e of the expenditure relation, 0 < e <= 1 (None: 1); refused with "line".
    degree: as ``--degree``: the degree alpha of varian, inverse_varian and nmci, above 0 (None: 1).
    symmetric: as ``--symmetric``: the measures asked (varian, inverse_varian, nmci, swaps, harp,
        cm) on the symmetric extension; the table gains a column "symmetric" (1) after "relation".
        At most 4 goods.
    search_nodes: as ``--search-nodes``: the search nodes exact V and each of varian,
        inverse_varian, nmci and swaps may take per user, at least 1 (None: the tool's default); past
        them the value is missing and only its proven bounds are given.
    per_choice: as ``--per-choice``: also return the per-choice table, one row per user and choice
        ([source,] user_id, choice: the row within the user in load order from 1, dropped: 1 for a
        choice of exact V's set, varian_e: Varian's optimal per-choice efficiency 1 - a_t,
        on_e_cycle: 1 for a choice on the cycle behind E; dropped and varian_e missing where their
        search ran out of search_nodes). It implies measures v, varian and cycle (their columns join
        the tidy table), needs relation="expenditure" and one mode, and has no symmetric version.

    Returns a DataFrame with the tidy table's columns: [source,] user_id (text), mode,
    confidence, [relation,] [symmetric,] e, ev (NaN under WARP), estimated_v, violations, data_size; users in the tool's
    key order (the byte order of the id texts), a user's rows together. With per_choice, a tuple
    (tidy table, per-choice table).

    Raises ValueError for bad data, with the tool's message ("Negative value in line 3, column
    2", "Price not positive in line 4, column 3": the line is the row's position from 1, the
    column that of the five columns, or the column's place in a frame of prices and quantities), and
    KeyboardInterrupt when Ctrl+C stops the run (within one user); nothing is half-returned.

    References
    ----------
    - Varian, H. R. (1982). The nonparametric approach to demand analysis. Econometrica 50(4), 945-973.
    - Afriat, S. N. (1972). Efficiency estimation of production functions. International Economic
      Review 13(3), 568-598.
    - Houtman, M. and Maks, J. A. H. (1985). Determining all maximal data subsets consistent with
      revealed preference. Kwantitatieve Methoden 19, 89-104.
    - Echenique, F., Lee, S. and Shum, M. (2011). The money pump as a measure of revealed preference
      violations. Journal of Political Economy 119(6), 1201-1223.
    - Smeulders, B., Cherchye, L., Spieksma, F. C. R. and De Rock, B. (2013). The money pump as a
      measure of revealed preference violations: a comment. Journal of Political Economy 121(6),
      1248-1258.
    """
    modes = _modes(mode)
    extra = _measure_names(measures)
    tables, sources = _tables(data, columns, by, jobs)
    total = sum(t.user_count() for t in tables) * len(modes)
    bar = _progress_bar(progress, total)
    try:
        result = _varnexa.analyze(tables, sources, modes, confidence, jobs, max_memory, extra, v_budget, bar,
                                  _text(relation), _number(efficiency), degree, bool(symmetric), search_nodes,
                                  bool(per_choice))
    finally:
        if bar is not None and hasattr(bar, "close"):
            bar.close()
    if per_choice:
        return _tidy_frame(result[0]), _per_choice_frame(result[1])
    return _tidy_frame(result)


def summary(
    data: Any,
    mode: str = "garp",
    confidence: Optional[float] = None,
    measures: Sequence[str] = (),
    by: Optional[str] = None,
    jobs: Optional[int] = None,
    columns: Sequence[str] = COLUMNS,
    max_memory: Optional[float] = None,
    v_budget: Optional[float] = None,
    relation: Optional[str] = None,
    efficiency: Optional[float] = None,
) -> pd.DataFrame:
    """The table papers print, as ``varnexa-cli summary`` gives it: one row per group and axiom.

    data: a tidy table of ``analyze`` (summarised as it stands, grouped by ``by`` or its source
        column), or choice data as ``analyze`` takes it (analysed first under ``mode``, with ccei, v
        and the further ``measures``; grouped by the column ``by`` names, each group on its own).
    The other arguments are those of ``analyze`` (mode defaults to "garp", the axiom of the CCEI).

    Returns a DataFrame of source, mode, [relation,] subjects, pass_share, e_mean, e_median,
    ccei_mean, ccei_median, ccei_share_above_0_9, v_mean and one "<measure>_mean" per further
    measure, each as the command's table defines it (a mean over the subjects with a value; a
    measure with proven bounds has no mean, NaN, unless every value was proven). Raises ValueError
    as ``analyze`` does, or naming a column the tidy table lacks.

    References: Afriat (1972) for the CCEI; Houtman and Maks (1985) for V; Varian (1982) for GARP.
    """
    tidy = data if isinstance(data, pd.DataFrame) and {"user_id", "mode", "e", "violations"} <= set(data.columns) \
        else None
    if tidy is None:
        tidy = analyze(data, mode=mode, confidence=0.0 if confidence is None else confidence,
                       measures=["ccei", "v", *measures], jobs=jobs, by=by, columns=columns, max_memory=max_memory,
                       v_budget=v_budget, relation=relation, efficiency=efficiency)
        group = "source"
    else:
        if measures or confidence is not None or relation is not None or efficiency is not None:
            raise ValueError("measures, confidence, relation, efficiency: a tidy table holds the measures it was "
                             "made with")
        group = by or "source"
    if group not in tidy.columns:
        tidy = tidy.assign(source="")[["source", *tidy.columns]]
    # The tidy table's text: Python writes each double as its shortest text, so the summary reads
    # back the very numbers the engine gave.
    return _cell_frame(_varnexa.summary(tidy.to_csv(index=False, lineterminator="\n"), group)).assign(
        subjects=lambda f: f["subjects"].astype(np.int64))


def _text(value: Optional[str]) -> Optional[str]:
    return None if value is None else str(value)


def _number(value: Optional[float]) -> Optional[float]:
    return None if value is None else float(value)


def _measure_names(measures: Union[str, Sequence[str]]) -> list:
    """("v", "ccei") or "v,ccei" as the list of names the tool reads."""
    return [str(measures)] if isinstance(measures, str) else [str(m) for m in measures]


def read(path: Union[str, "os.PathLike[str]"], columns: Sequence[str] = COLUMNS) -> pd.DataFrame:
    """Reads a text matrix or a workbook (.xlsx, .ods, .xls) as ``varnexa-cli`` does.

    A workbook is read by the reader process that comes with the package, so a damaged file
    cannot harm this process. Returns a DataFrame of the five columns (named by ``columns``):
    user_id as text, the four values as float64; the users in key order, each user's rows in
    the order of the file. A file of prices and quantities of K goods gives its own form
    instead: the user id (named by ``columns[0]``), p1..pK and x1..xK as float64, which
    ``analyze`` takes as it is. Raises ValueError with the tool's message ("data.txt:12: Syntax
    error in line 12") when the file cannot be read; rows of a workbook left unread give a
    warning.

    References
    ----------
    - Choi, S., Fisman, R., Gale, D. and Kariv, S. (2007). Consistency and heterogeneity of individual
      behavior under uncertainty. American Economic Review 97(5), 1921-1938. (The design of choices
      on budget lines that the five columns hold.)
    """
    notes, table, users, counts, values = _varnexa.Table.read_columns(os.fspath(path))
    _warn(notes)
    if table is not None:
        return _rows_frame(table, columns)
    # The four values come as the one float block the frame keeps, so it is not copied again.
    frame = pd.DataFrame(values.T, columns=list(columns[1:5]), copy=False)
    frame.insert(0, columns[0], np.repeat(np.array(users, dtype=object), counts))
    return frame


def _rows_frame(table: Any, columns: Sequence[str]) -> pd.DataFrame:
    if table.goods() > 0:
        users, counts, prices, quantities = table.goods_rows()
        goods = prices.shape[1]
        frame = {columns[0]: np.repeat(np.array(users, dtype=object), counts)}
        frame.update({f"p{g + 1}": prices[:, g] for g in range(goods)})
        frame.update({f"x{g + 1}": quantities[:, g] for g in range(goods)})
        return pd.DataFrame(frame)
    users, counts, hold, pass_, max_hold, max_pass = table.rows()
    ids = np.repeat(np.array(users, dtype=object), counts)
    return pd.DataFrame(dict(zip(columns, (ids, hold, pass_, max_hold, max_pass))))


def from_prices(data: pd.DataFrame, user: str = "user_id", quantities: Sequence[str] = ("x1", "x2"),
                prices: Sequence[str] = ("p1", "p2"), income: Optional[str] = None) -> pd.DataFrame:
    """The five-column form of choices given as prices and quantities of two goods.

    Each row is one choice: the quantities bought of the two goods, their prices and, when
    ``income`` names a column, the money to spend (else the bundle's cost, the choice lying on
    its budget line). The first good is the hold axis: hold = x1, pass = x2, max_hold =
    income / p1, max_pass = income / p2. Prices must be above 0.

    References
    ----------
    - Varian, H. R. (1982). The nonparametric approach to demand analysis. Econometrica 50(4), 945-973.
    """
    x1, x2 = (data[c].to_numpy(dtype=np.float64) for c in quantities)
    p1, p2 = (data[c].to_numpy(dtype=np.float64) for c in prices)
    if not ((p1 > 0).all() and (p2 > 0).all()):
        row = int(np.argmax(~((p1 > 0) & (p2 > 0)))) + 1
        raise ValueError(f"prices: must be above 0 (line {row})")
    money = data[income].to_numpy(dtype=np.float64) if income is not None else p1 * x1 + p2 * x2
    return pd.DataFrame({"user_id": data[user].to_numpy(), "hold": x1, "pass": x2, "max_hold": money / p1,
                         "max_pass": money / p2})


def _one_table(data: Data, columns: Sequence[str]) -> Any:
    tables, _ = _tables(data, columns, None, None)
    return tables[0]


def details(data: Data, user: Any, mode: str = "sarp", confidence: float = 0.0,
            columns: Sequence[str] = COLUMNS, max_memory: Optional[float] = None,
            measures: Union[str, Sequence[str]] = (), v_budget: Optional[float] = None,
            relation: Optional[str] = None, efficiency: Optional[float] = None) -> str:
    """One user's details text, as ``varnexa-cli analyze --details`` writes it into the user's file.

    user: the user id as text (a number is taken as the tool writes it). Lines end in "\\r\\n" as in
    the file. measures adds the extra measures' lines as ``--measures`` does; relation and
    efficiency as for ``analyze``. Raises ValueError when the user is not in the data.

    References
    ----------
    - Varian, H. R. (1982). The nonparametric approach to demand analysis. Econometrica 50(4), 945-973.
    - Afriat, S. N. (1972). Efficiency estimation of production functions. International Economic
      Review 13(3), 568-598.
    - Houtman, M. and Maks, J. A. H. (1985). Determining all maximal data subsets consistent with
      revealed preference. Kwantitatieve Methoden 19, 89-104.
    """
    table = _one_table(data, columns)
    return _varnexa.details(table, _user_text(user), _modes(mode)[0] if mode != "all" else _bad_mode(mode),
                            confidence, max_memory, _measure_names(measures), v_budget, _text(relation),
                            _number(efficiency))


def _bad_mode(mode: str) -> str:
    raise ValueError(f"mode: must be sarp, garp or warp, not {mode!r}")


def _user_text(user: Any) -> str:
    if isinstance(user, (int, float, np.integer, np.floating)) and not isinstance(user, bool):
        return _varnexa.user_id_texts(np.array([user], dtype=np.float64))[0]
    return str(user)


def _pairs(value: Any, name: str) -> list:
    if value is None:
        return []
    pairs = [value] if len(value) == 2 and np.isscalar(value[0]) else list(value)
    out = []
    for pair in pairs:
        if len(pair) != 2:
            raise ValueError(f"{name}: must be two numbers A,B")
        a, b = float(pair[0]), float(pair[1])
        if not (np.isfinite(a) and np.isfinite(b)):
            raise ValueError(f"{name}: must be two numbers A,B")
        out.append((a, b))
    return out


def recover(data: Data, user: Any, at: Any = None, sets: Any = None, mode: str = "sarp",
            confidence: float = 0.0, columns: Sequence[str] = COLUMNS,
            max_memory: Optional[float] = None) -> Dict[str, Any]:
    """One user's revealed-preferred and revealed-worse areas: ``varnexa-cli recover`` as a dict.

    at: the test bundle (pass, hold), or a list of them clicked in order (--at).
    sets: a hypothetical budget set (max hold, max pass), or a list of them (--set); limits
        must be above 0.
    Returns the JSON object of the tool ("user", "mode", "confidence", "baselineViolations",
    "test", "regions", "sets") with the same numbers. The areas are those of the budget-line
    relation, whatever relation ``analyze`` was given: they are drawn along the budget lines.

    References
    ----------
    - Varian, H. R. (1982). The nonparametric approach to demand analysis. Econometrica 50(4), 945-973.
    """
    vSets = _pairs(sets, "sets")
    for a, b in vSets:
        if not (a > 0 and b > 0):
            raise ValueError("sets: limits must be above 0")
    table = _one_table(data, columns)
    name = _modes(mode)[0] if mode != "all" else _bad_mode(mode)
    text = _varnexa.recover(table, _user_text(user), name, confidence, vSets, _pairs(at, "at"), max_memory)
    return json.loads(text)


def utility(data: Data, user: Any = None, at: Optional[Sequence[float]] = None, drop_v: bool = False,
            columns: Sequence[str] = COLUMNS) -> pd.DataFrame:
    """Afriat's numbers and the recovered utility, as ``varnexa-cli utility`` gives them.

    One row per choice of each user whose choices pass GARP in the expenditure relation: user_id,
    choice (the user's row in load order, from 1), u and lambda, with which
    u(x) = min_t u_t + lambda_t p_t.(x - x_t) rationalises the choices. The top of each user's
    revealed order has u 0; lambda_t is at least 1 / p_t.x_t.
    user: one user id only. at: a bundle, (hold, pass) for the five columns or the quantities of
    the goods in order; adds the column u_at, the utility there. drop_v: for a user that fails,
    drop exact V's choices first (the dropped choices have no row). The users without numbers are
    named in a warning, as the tool names them on standard error.

    References
    ----------
    - Afriat, S. N. (1967). The construction of utility functions from expenditure data.
      International Economic Review 8(1), 67-77.
    - Varian, H. R. (1982). The nonparametric approach to demand analysis. Econometrica 50(4), 945-973.
    - Houtman, M. and Maks, J. A. H. (1985). Determining all maximal data subsets consistent with
      revealed preference. Kwantitatieve Methoden 19, 89-104.
    """
    bundle = [] if at is None else [float(value) for value in at]
    if not all(np.isfinite(value) for value in bundle):
        raise ValueError("at: must be finite numbers")
    table = _one_table(data, columns)
    found, notes = _varnexa.utility(table, None if user is None else _user_text(user), bundle, bool(drop_v))
    _warn(notes)
    frame = pd.DataFrame(found)
    frame["user_id"] = frame["user_id"].astype(object)
    return frame


class RandomStats(NamedTuple):
    """The outcome of ``random_stats``."""

    #: One row: seed, rounds, average_e, average_ev (NaN without calc_ev), pass_share, elapsed.
    averages: pd.DataFrame
    #: One row per bin: lower, upper, count_e, count_ev (as --histogram-csv writes them; count_ev
    #: NaN without calc_ev).
    histograms: pd.DataFrame


def _field(value: Any) -> str:
    if isinstance(value, float):
        return repr(value)
    return str(value)


def random_stats(mode: str = "sarp", confidence: float = 0.0, selections: Optional[int] = None,
                 last_rounds: Optional[int] = None, e_delta: Optional[float] = None,
                 resolution: Optional[int] = None, rho: Optional[float] = None,
                 lambda_: Optional[float] = None, alpha: Optional[float] = None, calc_ev: bool = False,
                 seed: Optional[int] = None, rounds: Optional[int] = None,
                 jobs: Optional[int] = None) -> RandomStats:
    """Simulates random choosers as ``varnexa-cli random-stats`` does; the same numbers for the same seed.

    The parameters are the tool's options (None: the tool's default); ``rounds`` runs exactly
    that many rounds, else the end condition decides. Raises ValueError with the tool's message
    for a value out of its range.

    References
    ----------
    - Afriat, S. N. (1972). Efficiency estimation of production functions. International Economic
      Review 13(3), 568-598.
    - Bronars, S. G. (1987). The power of nonparametric tests of preference maximization. Econometrica
      55(3), 693-698.
    """
    texts = {"mode": str(mode).lower(), "confidence": _field(confidence)}
    for name, value in (("selections", selections), ("last_rounds", last_rounds), ("e_delta", e_delta),
                        ("resolution", resolution), ("rho", rho), ("lambda", lambda_), ("alpha", alpha)):
        if value is not None:
            texts[name] = _field(value)
    report = json.loads(_varnexa.random_stats(texts, bool(calc_ev), seed, rounds, jobs))
    nan = float("nan")
    averages = pd.DataFrame({
        "seed": [report["seed"]],
        "rounds": [report["rounds"]],
        "average_e": [nan if report["averageE"] is None else report["averageE"]],
        "average_ev": [nan if report["averageEV"] is None else report["averageEV"]],
        "pass_share": [nan if report["passShare"] is None else report["passShare"]],
        "elapsed": [report["elapsed"]],
    })
    counts_e = report["histogramE"]
    bins = len(counts_e)
    # Without calc_ev there are no E+V counts: NaN, as the tool leaves the cells empty.
    counts_ev = np.array(report["histogramEV"], dtype=np.int64) if report["histogramEV"] else np.full(bins, np.nan)
    histograms = pd.DataFrame({
        "lower": np.arange(bins, dtype=np.float64) / bins,
        "upper": np.arange(1, bins + 1, dtype=np.float64) / bins,
        "count_e": np.array(counts_e, dtype=np.int64),
        "count_ev": counts_ev,
    })
    return RandomStats(averages, histograms)


# The columns of the power, baseline and compare tables that hold texts and counts; the others
# hold numbers (float64).
_TEXT_COLUMNS = ("user_id", "mode", "measure")
_COUNT_COLUMNS = ("draws", "sets")


def _cell_frame(columns: Dict[str, Any]) -> pd.DataFrame:
    frame = pd.DataFrame(columns)
    for name in frame.columns:
        if name in _TEXT_COLUMNS:
            frame[name] = frame[name].astype(object)
        elif name in _COUNT_COLUMNS:
            frame[name] = frame[name].astype(np.int64)
    return frame


def _counted(run: Callable[[Any], Any], progress: Union[bool, Callable[[int, int], None]]) -> Any:
    """run(progress call) with the bar asked for, closed however the run ends."""
    bar = _progress_bar(progress, 0)
    try:
        return run(bar)
    finally:
        if bar is not None and hasattr(bar, "close"):
            bar.close()


def power(
    data: Data,
    draws: int = 1000,
    kind: str = "uniform",
    mu: Optional[float] = None,
    measures: Union[str, Sequence[str]] = (),
    mode: str = "garp",
    confidence: float = 0.0,
    seed: int = 1,
    jobs: Optional[int] = None,
    progress: Union[bool, Callable[[int, int], None]] = False,
    columns: Sequence[str] = COLUMNS,
    max_memory: Optional[float] = None,
    relation: Optional[str] = None,
    efficiency: Optional[float] = None,
    replace: Optional[str] = None,
) -> pd.DataFrame:
    """Each subject's power against random choosers on its own budgets: ``varnexa-cli power --format tidy``.

    data: the choices, as ``analyze`` takes them (a DataFrame, arrays or a file's path).
    draws: the random sets per subject (--draws).
    kind: how a random chooser picks on each of the subject's budgets: "uniform" (uniform on
        the line), "undominated" (on the part holding at least as much of the cheaper good) or
        "mix" (the subject's own choice, replaced by a uniform one with probability ``mu``).
    mu: the share of choices replaced; only with kind="mix", which needs it (0 to 1).
    measures: "v" adds p_v, from the exact V of every random set (slow).
    mode: "sarp", "garp", "warp", or "all" for one row per subject and axiom on the same sets.
    confidence: the distance within which two bundles count as the same choice.
    seed: the generator's seed; the same seed gives the tool's numbers, for any ``jobs``.
    jobs: worker threads (None: every usable core); the numbers do not depend on it.
    progress: True draws a progress bar, a callable is called with (done, all).
    max_memory: the gigabytes the examinations under way may take together (None: the tool's
        default, 4 GB or half the machine's memory, as --max-memory); a subject whose own
        examinations would need more raises MemoryError before anything runs.
    relation, efficiency: as for ``analyze``; the subject's own choices and every random set are
        tested on that relation.
    replace: with kind="mix", where a replacing choice is drawn: "line" (uniform on the whole
        line, the default) or "undominated" (on its part holding at least as much of the cheaper good).

    Returns a DataFrame of the tool's columns user_id, mode, confidence, draws, power, power_se,
    predictive_success, p_e, p_ccei (then p_v): power = the share of random sets that fail the
    test, power_se its Monte-Carlo standard error, predictive_success = pass - (1 - power), and
    the p-values (1 + count) / (1 + draws) of the sets whose E and CCEI are at least the
    subject's (exact V at most the subject's). Subjects in key order.

    Raises ValueError for bad data or options, KeyboardInterrupt on Ctrl+C.

    References
    ----------
    - Bronars, S. G. (1987). The power of nonparametric tests of preference maximization. Econometrica
      55(3), 693-698.
    - Selten, R. (1991). Properly defined measures of predictive success. Mathematical Social Sciences
      21(2), 153-167.
    - Beatty, T. K. M. and Crawford, I. A. (2011). How demanding is the revealed preference approach to
      demand? American Economic Review 101(6), 2782-2795.
    - Afriat, S. N. (1972). Efficiency estimation of production functions. International Economic
      Review 13(3), 568-598.
    """
    modes = _modes(mode)
    table = _one_table(data, columns)
    result = _counted(lambda bar: _varnexa.power(table, draws, str(kind), mu, _measure_names(measures), modes,
                                                 confidence, seed, jobs, max_memory, bar, _text(relation),
                                                 _number(efficiency), _text(replace)), progress)
    return _cell_frame(result)


def baseline(
    data: Data,
    sets: int,
    budgets_per_set: Optional[int] = None,
    mode: str = "garp",
    confidence: float = 0.0,
    seed: int = 1,
    jobs: Optional[int] = None,
    progress: Union[bool, Callable[[int, int], None]] = False,
    columns: Sequence[str] = COLUMNS,
    max_memory: Optional[float] = None,
    relation: Optional[str] = None,
    efficiency: Optional[float] = None,
) -> pd.DataFrame:
    """The study's random-chooser baseline: ``varnexa-cli baseline --format tidy``.

    sets: the random data sets (--sets), each of ``budgets_per_set`` budgets drawn with
        replacement from all budgets of data, each choice uniform on its line.
    budgets_per_set: the budgets per set (1 to 1000000); None: the number each subject faced,
        when all faced as many.
    mode, confidence, seed, jobs, progress, relation, efficiency: as for ``power`` (mode: "sarp",
        "garp" or "warp").
    max_memory: as for ``power``; sets whose examination alone would need more raise MemoryError.

    Returns a DataFrame of the tool's columns measure, sets, mean, sd, se, share_above_0_9: one
    row for "e" and one for "ccei" (sd the sample standard deviation, se the standard error of
    the mean). Raises ValueError for bad data or options, KeyboardInterrupt on Ctrl+C.

    References
    ----------
    - Bronars, S. G. (1987). The power of nonparametric tests of preference maximization. Econometrica
      55(3), 693-698.
    - Afriat, S. N. (1972). Efficiency estimation of production functions. International Economic
      Review 13(3), 568-598.
    """
    name = _modes(mode)[0] if mode != "all" else _bad_mode(mode)
    table = _one_table(data, columns)
    result = _counted(lambda bar: _varnexa.baseline(table, sets, budgets_per_set, name, confidence, seed, jobs,
                                                    max_memory, bar, _text(relation), _number(efficiency)), progress)
    return _cell_frame(result)


def compare(
    a: Data,
    b: Data,
    draws: int = 1000,
    mu: float = 0.0,
    epsilon: float = 0.0001,
    mode: str = "garp",
    confidence: float = 0.0,
    seed: int = 1,
    jobs: Optional[int] = None,
    progress: Union[bool, Callable[[int, int], None]] = False,
    columns: Sequence[str] = COLUMNS,
    max_memory: Optional[float] = None,
    relation: Optional[str] = None,
    efficiency: Optional[float] = None,
    replace: Optional[str] = None,
) -> pd.DataFrame:
    """Whether each subject's choices in two treatments could come from one preference: ``varnexa-cli compare``.

    a, b: the two treatments' choices (as ``analyze`` takes them). Subjects are matched by id,
        their budgets by their limits in any order; subjects or budgets without a match are
        left out with a warning, as the tool writes it.
    draws: the mixed sets per subject, each budget's choice taken from either treatment.
    mu: the share of mixed choices replaced by a uniform one (0 to 1).
    epsilon: the margin below t1 and t2 at which the mixed sets' distribution is read (0 to 1).
    mode, confidence, seed, jobs, progress, relation, efficiency: as for ``power`` (mode: "sarp",
        "garp" or "warp"; the CCEI, and so every p, is the same under either relation).
    replace: where a replacing choice is drawn: "line" (uniform on the whole line, the default)
        or "undominated" (on its undominated part, as the published robustness tables draw it).
    max_memory: as for ``power``.

    Returns a DataFrame of the tool's columns user_id, t1, t2, p_min, p_max, p: t1 and t2 the
    CCEI of each treatment, with F the mixed sets' CCEI distribution p_min = (1 - F(min - eps))^2,
    p_max = 1 - F(max - eps)^2 and p = min(1, 2 min(p_min, p_max)). Raises ValueError for bad data
    or options, KeyboardInterrupt on Ctrl+C.

    References
    ----------
    - Zame, W. R., Tungodden, B., Sørensen, E. Ø., Kariv, S. and Cappelen, A. W. Linking social and
      personal preferences: theory and experiment (the test of one preference across two domains;
      replication data doi:10.7910/DVN/LUF59R).
    - Afriat, S. N. (1972). Efficiency estimation of production functions. International Economic
      Review 13(3), 568-598.
    """
    name = _modes(mode)[0] if mode != "all" else _bad_mode(mode)
    first, second = _one_table(a, columns), _one_table(b, columns)
    names = [os.fspath(x) if _is_path(x) else label for x, label in ((a, "a"), (b, "b"))]
    result, notes = _counted(lambda bar: _varnexa.compare(first, second, names[0], names[1], draws, mu, epsilon, name,
                                                          confidence, seed, jobs, max_memory, bar, _text(relation),
                                                          _number(efficiency), _text(replace)), progress)
    _warn(notes)
    return _cell_frame(result)
