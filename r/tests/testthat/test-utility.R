# utility() against varnexa-cli utility: the same rows and doubles, the users left out in warnings.

cli_utility <- function(file, ...) {
    out <- tempfile(fileext = ".csv")
    on.exit(unlink(out))
    status <- system2(repo_path("VARNEXA_CLI"), c("utility", ..., "-o", out, file), stderr = FALSE)
    expect_equal(status, 0L)
    read.csv(out, colClasses = c(user_id = "character", choice = "integer"))
}

# User a passes GARP in the expenditure relation; user b fails until exact V's choice goes.
rows <- data.frame(user_id = c("a", "a", "b", "b", "b"), hold = c(50, 20, 20, 50, 10), pass = c(50, 20, 80, 50, 10),
                   max_hold = c(100, 50, 100, 60, 40), max_pass = c(100, 50, 100, 200, 40))

test_that("utility() is the tool's table", {
    file <- budget_files()[1L]
    df <- read_choices(file)
    expect_identical(suppressWarnings(utility(df)), cli_utility(file))
    expect_identical(suppressWarnings(utility(df, drop_v = TRUE, at = c(40, 30))),
                     cli_utility(file, "--drop-v", "--at", "40,30"))
})

test_that("utility() names the failing users and adds u_at", {
    expect_warning(frame <- utility(rows, at = c(40, 30)),
                   "no Afriat numbers for user b: the choices fail GARP in the expenditure relation (drop_v drops exact V's choices first)",
                   fixed = TRUE)
    expect_identical(names(frame), c("user_id", "choice", "u", "lambda", "u_at"))
    expect_identical(frame$user_id, c("a", "a"))
    expect_identical(frame$choice, c(1L, 2L))
    expect_identical(frame$u, c(0, -0.6))
    expect_identical(frame$lambda, c(1, 1.25))
    expect_identical(utility(rows, user = "b", drop_v = TRUE)$choice, c(2L, 3L))
    expect_error(utility(rows, user = "z"), "no user z in the input", fixed = TRUE)
    expect_error(utility(rows, at = c(1, 2, 3)), "the bundle has 3 quantities; the data have 2 goods", fixed = TRUE)
    expect_error(utility(rows, at = c(1, NA)), "at: must be finite numbers", fixed = TRUE)
})
