# The command-line tool's study summary, read as a statistics package reads it.
cli_summary <- function(files, ...) {
    out <- tempfile(fileext = ".csv")
    on.exit(unlink(out))
    status <- system2(repo_path("VARNEXA_CLI"), c("summary", ..., "-o", out, files))
    expect_equal(status, 0L)
    cli <- read.csv(out, na.strings = "", colClasses = c(source = "character", mode = "character"))
    cli[] <- lapply(cli, function(v) if (is.logical(v)) as.double(v) else v) # a column of NA only
    cli
}

treatments <- function() {
    files <- budget_files()
    files[match(c("dictator", "risk", "moral"), sub("[.]txt$", "", basename(files)))]
}

test_that("summary() of data files is the command-line tool's table", {
    cases <- list(list(args = c("--mode", "garp"), mode = "garp", measures = character()),
                  list(args = c("--mode", "all", "--measures", "mpi"), mode = "all", measures = "mpi"),
                  list(args = c("--mode", "sarp", "--confidence", "0.5"), mode = "sarp", measures = character()))
    files <- budget_files()
    for (case in cases) {
        r <- summary(files, mode = case$mode, measures = case$measures,
                     confidence = if ("--confidence" %in% case$args) 0.5 else NULL)
        expect_identical(r, cli_summary(files, case$args), label = paste(case$args, collapse = " "))
    }
})

test_that("summary() gives the published CCEI table of the budget data under GARP", {
    r <- summary(treatments())
    expect_identical(r$mode, rep("garp", 3L))
    expect_identical(round(r$ccei_mean, 3), c(0.952, 0.959, 0.902))
    expect_identical(round(r$ccei_share_above_0_9, 3), c(0.859, 0.899, 0.699))
})

test_that("choice data grouped by a column, a tidy table and tidy files give the same numbers", {
    files <- treatments()
    names <- c("dictator", "risk", "moral")
    from_files <- summary(files)
    pooled <- do.call(rbind, lapply(seq_along(files), function(k) cbind(read_choices(files[[k]]), treatment = names[k])))
    by_column <- summary(pooled, by = "treatment")
    expect_identical(by_column$source, names)
    expect_identical(by_column[-1L], from_files[-1L])
    tidy <- analyze(pooled[pooled$treatment == "risk", 1:5], mode = "garp", measures = c("ccei", "v"))
    expect_identical(summary(tidy)[-1L], from_files[2L, -1L, drop = FALSE], ignore_attr = TRUE)
    expect_identical(summary(tidy)$source, "")
    tidy_files <- vapply(files, function(file) {
        out <- tempfile(fileext = ".csv")
        expect_equal(system2(repo_path("VARNEXA_CLI"), c("analyze", "--format", "tidy", "--mode", "garp",
                                                         "--measures", "ccei,v", "-o", out, file)), 0L)
        out
    }, character(1), USE.NAMES = FALSE)
    on.exit(unlink(tidy_files))
    expect_identical(summary(tidy_files), cli_summary(tidy_files))
})

test_that("every other object gets base::summary", {
    fit <- lm(dist ~ speed, data = cars)
    for (object in list(1:10, c(a = 1.5, b = NA), letters, "no-such-file.txt", factor(c("x", "y", "x")),
                        mtcars, iris, fit, table(c(1, 1, 2)))) {
        expect_identical(summary(object), base::summary(object))
    }
    expect_identical(summary(mtcars, digits = 3), base::summary(mtcars, digits = 3))
    expect_identical(summary(fit, correlation = TRUE), base::summary(fit, correlation = TRUE))
})

test_that("summary() refuses what does not fit its input, in the tool's words", {
    tidy <- analyze(three_users, mode = "garp")
    expect_error(summary(tidy, measures = "mpi"), "a tidy table holds the measures it was made with", fixed = TRUE)
    expect_error(summary(tidy, by = "group"), "group")
    expect_error(summary(three_users, by = "group"), "by: no column group in the data", fixed = TRUE)
    expect_error(summary(three_users, mode = "axp"), "mode: axp not in {sarp, garp, warp}", fixed = TRUE)
    expect_error(summary(three_users, digits = 3), "unknown arguments", fixed = TRUE)
    expect_error(summary(tidy[c("user_id", "mode", "e")]), NA) # not a tidy table: base's summary
})
