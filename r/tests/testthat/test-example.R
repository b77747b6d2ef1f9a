test_that("the example script reproduces the published CCEI table of the budget data", {
    budgets <- repo_path("VARNEXA_DATA")
    script <- file.path(budgets, "..", "..", "..", "examples", "ccei_table.R")
    env <- new.env()
    sys.source(script, envir = env)
    table <- env$ccei_table(budgets)
    expect_identical(table$treatment, c("Social Choice", "Personal Risk", "Social Risk"))
    expect_identical(table$subjects, rep(276L, 3L))
    expect_identical(round(table$mean, 3), c(0.952, 0.959, 0.902))
    expect_identical(round(table$share_above_0_9, 3), c(0.859, 0.899, 0.699))
})

test_that("the example script draws the documentation's figures", {
    budgets <- repo_path("VARNEXA_DATA")
    env <- new.env()
    sys.source(file.path(budgets, "..", "..", "..", "examples", "ccei_table.R"), envir = env)
    folder <- tempfile("figures")
    on.exit(unlink(folder, recursive = TRUE))
    written <- env$ccei_figures(budgets, folder, draws = 10)
    expect_identical(basename(written), c("ccei-histograms.png", "power-by-pass.png", "p-ccei-by-pass.png"))
    for (f in written) {
        expect_identical(readBin(f, "raw", 8L), as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)))
    }
})
