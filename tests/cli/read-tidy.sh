#!/bin/sh
# Reads varnexa-cli's tidy table with the snippets of docs/getting-started/other-programs.md:
# read-tidy.sh pandas|r|openpyxl CLI DATA.
# Exit 77 (skipped) when the package is not installed.
kind=$1 cli=$2 data=$3
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
users=$("$cli" analyze "$data" | tail -n +2 | wc -l)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
case $kind in
pandas)
    "$python" -c 'import pandas' 2>/dev/null || { echo "skipped: python3-pandas is not installed"; exit 77; }
    "$cli" analyze --mode all --format tidy -o results.csv "$data" || exit 1
    "$python" - "$users" <<'PY'
import sys
import pandas as pd
results = pd.read_csv("results.csv", dtype={"user_id": str}, float_precision="round_trip")
print(results.groupby("mode")["e"].mean())
users = int(sys.argv[1])
assert len(results) == 3 * users, len(results)
assert list(results["mode"][:3]) == ["sarp", "garp", "warp"]
assert (results["ev"].isna() == (results["mode"] == "warp")).all()
assert results["user_id"].dtype == object and str(results["estimated_v"].dtype) == "int64"
assert results["e"].between(0, 1).all()
# Every number reads back as the double the text names.
import csv
with open("results.csv", newline="") as f:
    texts = [row[3] for row in csv.reader(f)][1:]
assert all(float(t) == e for t, e in zip(texts, results["e"]))
PY
    ;;
r)
    command -v Rscript >/dev/null || { echo "skipped: r-base-core is not installed"; exit 77; }
    "$cli" analyze --mode all --format tidy -o results.csv "$data" || exit 1
    Rscript -e '
results <- read.csv("results.csv", colClasses = c(user_id = "character"))
print(aggregate(e ~ mode, data = results, FUN = mean))
users <- as.integer(commandArgs(TRUE)[1])
stopifnot(nrow(results) == 3 * users, identical(is.na(results$ev), results$mode == "warp"),
          is.character(results$user_id), is.integer(results$estimated_v), all(results$e >= 0 & results$e <= 1))
' "$users"
    ;;
openpyxl)
    "$python" -c 'import openpyxl' 2>/dev/null || { echo "skipped: python3-openpyxl is not installed"; exit 77; }
    "$cli" analyze --mode all -o results.xlsx "$data" || exit 1
    "$python" - "$users" <<'PY'
import sys
import openpyxl
rows = list(openpyxl.load_workbook("results.xlsx").active.iter_rows(values_only=True))
assert rows[0] == ("user_id", "mode", "confidence", "e", "ev", "estimated_v", "violations", "data_size"), rows[0]
assert len(rows) - 1 == 3 * int(sys.argv[1])
for row in rows[1:]:
    assert isinstance(row[0], str) and isinstance(row[3], (int, float)) and isinstance(row[7], (int, float))
    assert (row[4] is None) == (row[1] == "warp"), row
PY
    ;;
*)
    echo "usage: read-tidy.sh pandas|r|openpyxl CLI DATA" >&2
    exit 2
    ;;
esac
