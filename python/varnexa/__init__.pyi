# Type hints of the varnexa package.
import os
from typing import Any, Callable, Dict, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
import pandas as pd

Data = Union[pd.DataFrame, np.ndarray, Sequence[Any], str, os.PathLike[str]]
Progress = Union[bool, Callable[[int, int], None]]

COLUMNS: Tuple[str, str, str, str, str]
MODES: Tuple[str, str, str]

def summary(
    data: Any,
    mode: str = ...,
    confidence: Optional[float] = ...,
    measures: Sequence[str] = ...,
    by: Optional[str] = ...,
    jobs: Optional[int] = ...,
    columns: Sequence[str] = ...,
    max_memory: Optional[float] = ...,
    v_budget: Optional[float] = ...,
    relation: Optional[str] = ...,
    efficiency: Optional[float] = ...,
) -> pd.DataFrame: ...
def analyze(
    data: Data,
    mode: str = ...,
    confidence: float = ...,
    measures: Union[str, Sequence[str]] = ...,
    jobs: Optional[int] = ...,
    by: Optional[str] = ...,
    progress: Progress = ...,
    columns: Sequence[str] = ...,
    max_memory: Optional[float] = ...,
    v_budget: Optional[float] = ...,
    relation: Optional[str] = ...,
    efficiency: Optional[float] = ...,
) -> pd.DataFrame: ...
def from_prices(
    data: pd.DataFrame,
    user: str = ...,
    quantities: Sequence[str] = ...,
    prices: Sequence[str] = ...,
    income: Optional[str] = ...,
) -> pd.DataFrame: ...
def read(path: Union[str, os.PathLike[str]], columns: Sequence[str] = ...) -> pd.DataFrame: ...
def details(
    data: Data,
    user: Any,
    mode: str = ...,
    confidence: float = ...,
    columns: Sequence[str] = ...,
    max_memory: Optional[float] = ...,
    measures: Union[str, Sequence[str]] = ...,
    v_budget: Optional[float] = ...,
    relation: Optional[str] = ...,
    efficiency: Optional[float] = ...,
) -> str: ...
def recover(
    data: Data,
    user: Any,
    at: Optional[Union[Tuple[float, float], Sequence[Tuple[float, float]]]] = ...,
    sets: Optional[Union[Tuple[float, float], Sequence[Tuple[float, float]]]] = ...,
    mode: str = ...,
    confidence: float = ...,
    columns: Sequence[str] = ...,
    max_memory: Optional[float] = ...,
) -> Dict[str, Any]: ...

def utility(
    data: Data,
    user: Any = ...,
    at: Optional[Sequence[float]] = ...,
    drop_v: bool = ...,
    columns: Sequence[str] = ...,
) -> pd.DataFrame: ...

class RandomStats(NamedTuple):
    averages: pd.DataFrame
    histograms: pd.DataFrame

def random_stats(
    mode: str = ...,
    confidence: float = ...,
    selections: Optional[int] = ...,
    last_rounds: Optional[int] = ...,
    e_delta: Optional[float] = ...,
    resolution: Optional[int] = ...,
    rho: Optional[float] = ...,
    lambda_: Optional[float] = ...,
    alpha: Optional[float] = ...,
    calc_ev: bool = ...,
    seed: Optional[int] = ...,
    rounds: Optional[int] = ...,
    jobs: Optional[int] = ...,
) -> RandomStats: ...
def power(
    data: Data,
    draws: int = ...,
    kind: str = ...,
    mu: Optional[float] = ...,
    measures: Union[str, Sequence[str]] = ...,
    mode: str = ...,
    confidence: float = ...,
    seed: int = ...,
    jobs: Optional[int] = ...,
    progress: Progress = ...,
    columns: Sequence[str] = ...,
    max_memory: Optional[float] = ...,
    relation: Optional[str] = ...,
    efficiency: Optional[float] = ...,
    replace: Optional[str] = ...,
) -> pd.DataFrame: ...
def baseline(
    data: Data,
    sets: int,
    budgets_per_set: Optional[int] = ...,
    mode: str = ...,
    confidence: float = ...,
    seed: int = ...,
    jobs: Optional[int] = ...,
    progress: Progress = ...,
    columns: Sequence[str] = ...,
    max_memory: Optional[float] = ...,
    relation: Optional[str] = ...,
    efficiency: Optional[float] = ...,
) -> pd.DataFrame: ...
def compare(
    a: Data,
    b: Data,
    draws: int = ...,
    mu: float = ...,
    epsilon: float = ...,
    mode: str = ...,
    confidence: float = ...,
    seed: int = ...,
    jobs: Optional[int] = ...,
    progress: Progress = ...,
    columns: Sequence[str] = ...,
    max_memory: Optional[float] = ...,
    relation: Optional[str] = ...,
    efficiency: Optional[float] = ...,
    replace: Optional[str] = ...,
) -> pd.DataFrame: ...
