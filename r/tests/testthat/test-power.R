# A few subjects of a budget file as a file of their own, for the command-line tool.
first_subjects <- function(file, n) {
    lines <- readLines(file)
    ids <- sub("[ \t,].*", "", lines)
    out <- tempfile(fileext = ".txt")
    writeLines(lines[ids %in% unique(ids)[seq_len(n)]], out)
    out
}

# A power command's tidy table, read as a statistics package reads it.
cli_table <- function(args) {
    out <- tempfile(fileext = ".csv")
    on.exit(unlink(out))
    status <- system2(repo_path("VARNEXA_CLI"), c(args, "--format", "tidy", "-o", out))
    expect_equal(status, 0L)
    header <- strsplit(readLines(out, n = 1L), ",")[[1]]
    types <- ifelse(header %in% c("user_id", "mode", "measure"), "character",
                    ifelse(header %in% c("draws", "sets"), "integer", "numeric"))
    read.csv(out, colClasses = types)
}

test_that("power is the command-line tool's table, the same doubles for the same seed", {
    file <- first_subjects(budget_files()[[1]], 4)
    choices <- read_choices(file)
    cases <- list(list(r = list(draws = 30), cli = c("--draws", "30")),
                  list(r = list(draws = 20, mode = "all", seed = 5, measures = "v"),
                       cli = c("--draws", "20", "--mode", "all", "--seed", "5", "--measures", "v")),
                  list(r = list(draws = 25, kind = "mix", mu = 0.25, confidence = 0.5),
                       cli = c("--draws", "25", "--kind", "mix", "--mu", "0.25", "--confidence", "0.5")),
                  list(r = list(draws = 25, kind = "undominated", mode = "sarp", jobs = 1),
                       cli = c("--draws", "25", "--kind", "undominated", "--mode", "sarp", "--jobs", "1")))
    for (case in cases) {
        r <- do.call(power, c(list(choices), case$r))
        expect_identical(r, cli_table(c("power", case$cli, file)), label = paste(case$cli, collapse = " "))
    }
    expect_identical(power(choices, draws = 30, jobs = 1), power(choices, draws = 30, jobs = 4))
    unlink(file)
})

test_that("baseline and compare are the command-line tool's tables", {
    files <- budget_files()
    a <- first_subjects(files[[1]], 3)
    b <- first_subjects(files[[1]], 4)
    expect_identical(baseline(read_choices(a), sets = 200, seed = 3),
                     cli_table(c("baseline", "--sets", "200", "--seed", "3", a)))
    expect_identical(baseline(read_choices(a), sets = 100, budgets_per_set = 10, mode = "sarp"),
                     cli_table(c("baseline", "--sets", "100", "--budgets-per-set", "10", "--mode", "sarp", a)))
    # The same subjects in another order of budgets: the budgets are matched by their limits.
    other <- read_choices(b)
    other <- other[nrow(other):1, ]
    other_file <- tempfile(fileext = ".txt")
    write.table(other, other_file, sep = "\t", row.names = FALSE, col.names = FALSE, quote = FALSE)
    expect_warning(r <- compare(read_choices(a), other, draws = 40, mu = 0.1, seed = 9), "only in b")
    expect_identical(r, cli_table(c("compare", "--draws", "40", "--mu", "0.1", "--seed", "9", a, other_file)))
    unlink(c(a, b, other_file))
})

test_that("work beyond max_memory stops with the command-line tool's message", {
    file <- first_subjects(budget_files()[[1]], 2)
    choices <- read_choices(file)
    calls <- list(list(f = power, args = list(draws = 5, measures = "v"), cli = c("power", "--draws", "5", "--measures", "v")),
                  list(f = baseline, args = list(sets = 20), cli = c("baseline", "--sets", "20")))
    for (call in calls) {
        err <- tempfile()
        status <- system2(repo_path("VARNEXA_CLI"), c(call$cli, "--max-memory", "0.0001", file), stdout = FALSE,
                          stderr = err)
        expect_equal(status, 1L)
        message <- sub("^varnexa-cli: ", "", readLines(err))
        message <- gsub("--budgets-per-set", "budgets_per_set", gsub("--max-memory", "max_memory", message))
        expect_error(do.call(call$f, c(list(choices), call$args, list(max_memory = 1e-4))), message, fixed = TRUE)
        expect_identical(do.call(call$f, c(list(choices), call$args, list(max_memory = 100))),
                         do.call(call$f, c(list(choices), call$args)))
        unlink(err)
    }
    expect_error(compare(choices, choices, draws = 5, max_memory = 1e-4), "choices need about", fixed = TRUE)
    expect_error(power(choices, max_memory = 0), "max_memory: one number of gigabytes above 0", fixed = TRUE)
    unlink(file)
})

test_that("the power functions' errors name the argument", {
    expect_error(power(three_users, kind = "mix"), "kind mix: needs mu", fixed = TRUE)
    expect_error(power(three_users, mu = 0.5), "mu: only with")
    expect_error(power(three_users, measures = "ccei"), "measures")
    expect_error(power(three_users, draws = 0), "draws")
    expect_error(power(three_users, kind = "any"), "kind: any not in {uniform, undominated, mix}", fixed = TRUE)
    expect_error(baseline(three_users[-1, ], sets = 10), "budgets_per_set: needed", fixed = TRUE)
    expect_error(baseline(three_users, sets = 10, mode = "all"), "mode: all not in")
    expect_error(compare(three_users, three_users, seed = -1), "seed")
    expect_identical(nrow(power(three_users[0, ], draws = 5)), 0L)
})
