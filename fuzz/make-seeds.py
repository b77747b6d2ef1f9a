#!/usr/bin/env python3
"""Seed corpora of the fuzz targets: make-seeds.py OUTDIR MAKE-WORKBOOKS.PY

One folder per target; the workbook seeds are the small valid fixtures of the import tests."""

import os
import subprocess
import sys
import tempfile

out, make_workbooks = sys.argv[1], sys.argv[2]
seeds = {name: os.path.join(out, name) for name in ("scan_matrix", "number_text", "workbook", "freexl", "stata",
                                                    "reader_protocol", "analyzer")}
for path in seeds.values():
    os.makedirs(path, exist_ok=True)


def put(target, name, data):
    with open(os.path.join(seeds[target], name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


put("scan_matrix", "rows", "1 10 20 30 40\n1 5 5 10 10\ns-01\t1\t2\t3\t4\n")
put("scan_matrix", "header", "User Hold Pass Max\n7,1.5,2,3,4\n")
for k, text in enumerate(("12.5", "-3", "2E-05", "1.2.3", " 5", "abc", "1e308", "0.1")):
    put("number_text", str(k), text)
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run([sys.executable, make_workbooks, tmp], check=True)
    for name in ("texts.xlsx", "texts.xls", "texts.ods", "active.xlsx", "gap.xlsx", "formulas.xlsx", "formulas.ods",
                 "formulas.xls", "active.xls", "active.ods", "paragraphs.ods", "repeat-rows.ods",
                 "three-goods.xlsx", "three-goods.ods", "three-goods.xls"):
        with open(os.path.join(tmp, name), "rb") as f:
            data = f.read()
            put("workbook", name, data)
            if name.endswith(".xls"):
                put("freexl", name, data)
dta = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "dta")
for name in sorted(os.listdir(dta)):
    with open(os.path.join(dta, name), "rb") as f:
        put("stata", name, f.read())
put("reader_protocol", "cells", b"C\0\0\0\0\0\0\1\0\0\0uC\0\0\0\0\1\0\2\0\0\0" b"12D")
# A wide row: column 300 (0x012C), past E.
put("reader_protocol", "wide", b"C\1\0\0\0\x2C\x01\1\0\0\0" b"7D")
put("reader_protocol", "reason", b"E\4\0\0\0why!")
put("analyzer", "three", bytes([1, 10, 20, 30, 40, 2, 20, 10, 30, 40, 3, 5, 5, 10, 10]))
