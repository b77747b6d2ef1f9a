# relation = and efficiency = against a plain reference of the published definitions (Warshall's
# closure of the weak relation, violations counted pair by pair as revpref counts them), and
# replace = against the published robustness table.

reference_counts <- function(hold, pass, max_hold, max_pass) {
    n <- length(hold)
    # cost[i, j]: bundle i at budget j, in the engine's order of operations.
    cost <- outer(pass, max_pass, "/") + outer(hold, max_hold, "/")
    own <- diag(cost)
    usable <- matrix(max_pass != 0, n, n, byrow = TRUE) & !diag(n)
    same <- outer(hold, hold, "==") & outer(pass, pass, "==")
    weak <- usable & sweep(cost, 2, own, "<=") # cell (i, j): x_j R0 x_i
    strict <- usable & !same & sweep(cost, 2, own, "<")
    path <- weak
    for (k in seq_len(n)) path <- path | outer(path[, k], path[k, ], "&")
    back <- t(path) # back[i, j]: x_i R x_j
    c(garp = sum(back & strict), sarp = sum(back & weak & !same),
      warp = sum((weak & t(weak) & !same)[upper.tri(weak)]))
}

test_that("the expenditure relation passes and counts as the published definitions", {
    passes <- c(dictator = 146, risk = 109, moral = 75, observer = 92)
    for (name in names(passes)) {
        data <- read_choices(file.path(repo_path("VARNEXA_DATA"), paste0(name, ".txt")))
        got <- analyze(data, mode = "all", relation = "expenditure", measures = "ccei")
        expect_equal(names(got)[1:5], c("user_id", "mode", "confidence", "relation", "e"))
        expect_true(all(got$relation == "expenditure"))
        expect_equal(got$e, got$ccei)
        for (user in unique(data$user_id)) {
            rows <- data[data$user_id == user, ]
            want <- reference_counts(rows$hold, rows$pass, rows$max_hold, rows$max_pass)
            mine <- got[got$user_id == user, ]
            expect_equal(mine$violations[match(names(want), mine$mode)], unname(want), info = paste(name, user))
        }
        expect_equal(sum(got$mode == "garp" & got$violations == 0), passes[[name]], info = name)
        line <- analyze(data, mode = "garp", measures = "ccei")
        expect_false("relation" %in% names(line))
        expect_equal(line$ccei, got$ccei[got$mode == "garp"])
    }
})

test_that("the relation's arguments are checked in the tool's words", {
    data <- read_choices(file.path(repo_path("VARNEXA_DATA"), "dictator.txt"))
    expect_error(analyze(data, efficiency = 0.9), "efficiency: needs the expenditure relation")
    expect_error(analyze(data, relation = "expenditure", efficiency = 0), "efficiency: must be a number above 0")
    expect_error(analyze(data, relation = "budget"), "relation: must be line or expenditure")
    expect_error(analyze(data, measures = "harp"), "measures harp: is defined on the expenditure relation")
    expect_true("harp" %in% names(analyze(data, measures = "harp", relation = "expenditure")))
    one <- data[data$user_id == "127", ]
    expect_equal(power(one, draws = 50)$predictive_success, 0)
    expect_equal(power(one, draws = 50, relation = "expenditure")$predictive_success, 1)
})

test_that("undominated replacements give the published robustness share", {
    folder <- repo_path("VARNEXA_DATA")
    dictator <- read_choices(file.path(folder, "dictator.txt"))
    share <- tapply(dictator$hold / (dictator$hold + dictator$pass), dictator$user_id, mean)
    selfish <- names(share)[!is.na(share) & share > 0.95]
    expect_equal(length(selfish), 103L)
    moral <- read_choices(file.path(folder, "moral.txt"))
    risk <- read_choices(file.path(folder, "risk.txt"))
    got <- compare(moral[moral$user_id %in% selfish, ], risk[risk$user_id %in% selfish, ], draws = 2000, mu = 0.1,
                   seed = 1, replace = "undominated")
    # Published .592; the Monte-Carlo standard error of the difference is about 0.02.
    expect_lt(abs(mean(got$p < 0.05) - 0.592), 0.05)
})
