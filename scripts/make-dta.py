#!/usr/bin/env python3
"""Makes the Stata fixtures of tests/data/dta: make-dta.py OUTDIR (Debian's python3-pandas).

three-users.dta: examples/three-users.txt with named columns in the five-column order (Stata 14
format); three-users-114.dta: the same in the Stata 10 format, its columns named as budget data
often are (x, y, maxx, maxy, id last), for --columns; three-goods.dta: examples/three-goods.csv."""

import pathlib
import sys

import pandas as pd

root = pathlib.Path(__file__).resolve().parent.parent
out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

five = pd.read_csv(root / "examples" / "three-users.txt", sep="\t", header=None,
                   names=["id", "hold", "pass", "max_hold", "max_pass"])
five.to_stata(out / "three-users.dta", write_index=False, version=118)
named = pd.DataFrame({"x": five["pass"], "y": five["hold"].astype("float32"), "maxx": five["max_pass"],
                      "maxy": five["max_hold"], "id": five["id"].astype("int32")})
named.to_stata(out / "three-users-114.dta", write_index=False, version=114)
pd.read_csv(root / "examples" / "three-goods.csv").to_stata(out / "three-goods.dta", write_index=False, version=118)
