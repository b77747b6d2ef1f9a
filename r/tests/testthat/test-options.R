test_that("a bad value gets the command-line tool's message", {
    cases <- list(
        list(quote(analyze(three_users, jobs = 1.5)), "jobs: must be a whole number"),
        list(quote(analyze(three_users, jobs = -1)), "jobs: must be at least 1"),
        list(quote(analyze(three_users, confidence = NaN)), "confidence: must be a finite number"),
        list(quote(details(three_users, "1", confidence = -1)), "confidence: must not be negative"),
        list(quote(baseline(three_users, sets = 10, budgets_per_set = 1e7)), "budgets_per_set: must be at most 1000000"),
        list(quote(baseline(three_users, sets = 2.5)), "sets: must be a whole number"),
        list(quote(recover(three_users, "1", sets = c(-5, 100))), "sets: limits must be above 0"),
        list(quote(recover(three_users, "1", sets = c(0, 0))), "sets: limits must be above 0"),
        list(quote(compare(three_users, three_users, epsilon = NaN)), "epsilon: must be a number from 0 to 1"),
        list(quote(power(three_users, kind = "mix", mu = 2)), "mu: must be a number from 0 to 1"),
        list(quote(power(three_users, draws = "10")), "draws: must be a whole number")
    )
    for (case in cases) expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
})

test_that("a frame of neither form is refused, not read by position", {
    frame <- data.frame(id = c(1, 1), q1 = c(1, 2), q2 = c(2, 1), x1 = c(4, 1), x2 = c(1, 4))
    # Quantities without prices: the names expected are given.
    expect_error(analyze(frame), "column 2 (q1) is neither a price nor a quantity (p1..pK and x1..xK", fixed = TRUE)
    expect_error(analyze(data.frame(id = 1, a = 1, b = 1, c = 1, d = 1)), "df: needs the five columns", fixed = TRUE)
    named <- frame
    names(named) <- c("id", "p1", "p2", "x1", "x2")
    expect_identical(analyze(named)$e, 1)
})

test_that("numeric ids a double cannot hold exactly are refused, text ids kept", {
    df <- data.frame(user_id = 2^60 + c(0, 256), hold = 1, pass = 0, max_hold = 1, max_pass = 1)
    expect_error(analyze(df), "beyond 2^53", fixed = TRUE)
    df$user_id <- c("123456789012345678", "123456789012345679")
    expect_identical(analyze(df)$user_id, c("123456789012345678", "123456789012345679"))
})

test_that("read_choices reads a quoted header by its names and refuses a folder clearly", {
    file <- tempfile(fileext = ".csv")
    on.exit(unlink(file))
    writeLines(c('"id","p1","p2","x1","x2"', "1,1,2,4,1", "1,2,1,1,4"), file)
    choices <- read_choices(file)
    expect_identical(names(choices), c("user_id", "p1", "p2", "x1", "x2"))
    expect_identical(analyze(choices)$e, 1)
    expect_error(read_choices(tempdir()), "Is a directory", fixed = TRUE)
})
