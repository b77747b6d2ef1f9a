test_that("the tidy table holds the command-line tool's doubles on the budget data", {
    for (file in budget_files()) {
        choices <- read_choices(file)
        for (args in list(list("sarp", 0), list("all", 0), list("garp", 0.5), list("warp", 0))) {
            r <- analyze(choices, mode = args[[1]], confidence = args[[2]])
            cli <- cli_tidy(file, "--mode", args[[1]], "--confidence", format(args[[2]]))
            expect_identical(r, cli, label = paste(basename(file), args[[1]]))
        }
    }
})

test_that("mode all gives each user's rows together: sarp, garp, warp", {
    r <- analyze(three_users, mode = "all")
    expect_identical(r$mode, rep(c("sarp", "garp", "warp"), 3L))
    expect_identical(r$user_id, rep(c("1", "2", "3"), each = 3L))
    expect_true(all(is.na(r$ev[r$mode == "warp"])))
    expect_false(anyNA(r$ev[r$mode != "warp"]))
    expect_identical(names(r), c("user_id", "mode", "confidence", "e", "ev", "estimated_v", "violations",
                                 "data_size"))
})

test_that("one thread and four give the same table", {
    choices <- read_choices(budget_files()[[1]])
    expect_identical(analyze(choices, mode = "all", jobs = 1), analyze(choices, mode = "all", jobs = 4))
})

test_that("users come in key order and numeric ids read as the text scanner reads them", {
    df <- data.frame(user_id = c(10, 2, 2, 0.1 + 0.2), hold = 1, pass = 1, max_hold = 2, max_pass = 2)
    expect_identical(analyze(df)$user_id, c("0.30000000000000004", "10", "2"))
    expect_identical(analyze(df[c(2, 1, 3, 4, 5)])$data_size, analyze(df)$data_size) # columns by name
})

test_that("bad input is an R error with the command-line tool's words", {
    df <- three_users
    df$max_hold[4] <- -1
    expect_error(analyze(df), "Negative value in line 4, column 4", fixed = TRUE)
    df$max_hold[4] <- NA
    expect_error(analyze(df), "Not a finite number in line 4, column 4", fixed = TRUE)
    expect_error(analyze(three_users, mode = "axp"), "mode: axp not in {sarp, garp, warp}", fixed = TRUE)
    expect_error(analyze(three_users, confidence = -1), "confidence")
    expect_error(analyze(three_users, jobs = 0), "jobs")
    expect_error(analyze(three_users[1:3]), "five columns")
})

test_that("an empty frame gives an empty table", {
    r <- analyze(three_users[0, ])
    expect_identical(nrow(r), 0L)
    expect_identical(names(r)[1:2], c("user_id", "mode"))
})

# The tidy table with the extra measures, typed as analyze() types them: counts as integers, the
# cycle as text, an empty cell as NA.
cli_tidy_extras <- function(file, ...) {
    out <- tempfile(fileext = ".csv")
    on.exit(unlink(out))
    status <- system2(repo_path("VARNEXA_CLI"), c("analyze", "--format", "tidy", ..., "-o", out, file))
    expect_equal(status, 0L)
    read.csv(out, na.strings = "",
             colClasses = c(user_id = "character", confidence = "numeric", e = "numeric", ev = "numeric",
                            v = "integer", v_lower = "integer", ccei = "numeric", mpi_min = "numeric",
                            mpi_min_upper = "numeric", mpi_max = "numeric", e_cycle = "character"))
}

test_that("the extra measures are the command-line tool's columns and values", {
    files <- budget_files()
    modes <- c("sarp", "garp", "warp", "all")
    for (k in seq_along(modes)) {
        choices <- read_choices(files[[k]])
        r <- analyze(choices, mode = modes[[k]], measures = "all", v_budget = 3)
        cli <- cli_tidy_extras(files[[k]], "--mode", modes[[k]], "--measures", "all", "--v-budget", "3")
        expect_identical(r, cli, label = paste(basename(files[[k]]), modes[[k]]))
    }
})

test_that("measures are named one by one or all, in the table's column order", {
    r <- analyze(three_users, measures = c("cycle", "ccei"))
    expect_identical(names(r)[-(1:8)], c("ccei", "e_cycle"))
    expect_identical(analyze(three_users, measures = "all"),
                     analyze(three_users, measures = c("v", "ccei", "mpi", "cycle")))
    expect_identical(analyze(three_users, measures = "ccei,mpi"), analyze(three_users, measures = c("ccei", "mpi")))
    expect_type(r$e_cycle, "character")
    expect_true(is.na(r$e_cycle[r$violations == 0L][1]) || all(r$violations > 0L))
    expect_error(analyze(three_users, measures = c("ccei", "vv")),
                 "measures: unknown measure 'vv' (v, ccei, mpi, cycle, varian, inverse_varian, nmci, swaps, harp, cm or all)", fixed = TRUE)
    expect_error(analyze(three_users, measures = "v", v_budget = 0), "v_budget")
})
