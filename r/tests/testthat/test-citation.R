test_that("citation() gives the package's entry with its version, without warnings", {
    expect_warning(entry <- citation("varnexa"), NA)
    text <- format(entry, style = "text")
    expect_match(text, "The Varnexa developers (2027)", fixed = TRUE)
    expect_match(text, paste("version", packageVersion("varnexa")), fixed = TRUE)
    expect_equal(entry$note, paste("R package version", packageVersion("varnexa")))
})
