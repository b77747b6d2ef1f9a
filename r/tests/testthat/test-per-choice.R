# analyze()'s per-choice table and its degree, symmetric and search_nodes arguments against the
# command-line tool's files and columns.

risk_file <- function() file.path(repo_path("VARNEXA_DATA"), "risk.txt")

test_that("per_choice gives the tool's per-choice file beside the tidy table", {
    file <- risk_file()
    out <- tempfile(fileext = ".csv")
    on.exit(unlink(out))
    tidy <- cli_tidy(file, "--relation", "expenditure", "--search-nodes", "20000", "--per-choice", out)
    want <- read.csv(out, colClasses = c(user_id = "character"))
    got <- analyze(read_choices(file), relation = "expenditure", search_nodes = 20000, per_choice = TRUE)
    expect_named(got, c("table", "per_choice"))
    expect_equal(got$per_choice, want)
    expect_equal(got$table$varian, tidy$varian)
    expect_equal(got$table$v, tidy$v)
    # 20,000 nodes leave a few subjects unproven: their efficiencies are missing, never a bound.
    unproven <- tapply(is.na(got$per_choice$varian_e), got$per_choice$user_id, any)
    expect_equal(as.vector(unproven[got$table$user_id]), is.na(got$table$varian))
    expect_true(any(is.na(got$table$varian)))
    dropped <- tapply(got$per_choice$dropped, got$per_choice$user_id, sum)
    expect_equal(as.vector(dropped[got$table$user_id]), got$table$v)
})

test_that("degree, symmetric and search_nodes are the tool's options", {
    file <- risk_file()
    data <- read_choices(file)
    tidy <- cli_tidy(file, "--relation", "expenditure", "--degree", "0.5", "--measures", "varian,nmci",
                     "--search-nodes", "2000")
    got <- analyze(data, relation = "expenditure", degree = 0.5, measures = c("varian", "nmci"), search_nodes = 2000)
    expect_equal(got, tidy)
    tidy <- cli_tidy(file, "--relation", "expenditure", "--symmetric", "--measures", "varian,harp",
                     "--search-nodes", "2000")
    got <- analyze(data, relation = "expenditure", symmetric = TRUE, measures = c("varian", "harp"),
                   search_nodes = 2000)
    expect_equal(names(got)[4:5], c("relation", "symmetric"))
    expect_equal(got, tidy)
})

test_that("bad values get the tool's messages", {
    data <- read_choices(risk_file())
    cases <- list(
        list(list(degree = 0), "degree: must be a number above 0"),
        list(list(search_nodes = 0), "search_nodes: must be at least 1"),
        list(list(search_nodes = 2.5), "search_nodes: must be a whole number"),
        list(list(symmetric = NA), "symmetric: TRUE or FALSE"),
        list(list(symmetric = TRUE), "symmetric: needs measures (varian"),
        list(list(symmetric = TRUE, measures = "v"), "symmetric: v has no symmetric version"),
        list(list(per_choice = TRUE, mode = "all"), "per_choice: one axiom at a time"),
        list(list(per_choice = TRUE, symmetric = TRUE, measures = "varian"),
             "per_choice: exact V's set and the cycle behind E have no symmetric version"))
    for (case in cases) {
        expect_error(do.call(analyze, c(list(data, relation = "expenditure"), case[[1]])), case[[2]], fixed = TRUE)
    }
    expect_error(analyze(data, per_choice = TRUE),
                 "per_choice: varian_e is Varian's index, defined on the expenditure relation: add relation = \"expenditure\"",
                 fixed = TRUE)
})
