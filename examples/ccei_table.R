# The CCEI table of the budget data: each treatment's mean standard CCEI (GARP) and the share of
# subjects above 0.9; with --figures DIR, also the documentation's figures: the histograms of the
# CCEI per treatment, and each subject's power and p-value of the CCEI against whether its
# choices pass GARP.
#
#     Rscript examples/ccei_table.R                    (with the varnexa package installed)
#     Rscript examples/ccei_table.R --figures docs/tutorial
#
# The three treatments of the paper, 276 subjects of 50 choices each; tests/data/budgets/README.md
# tells where the data come from.
library(varnexa)

treatments <- c(dictator = "Social Choice", risk = "Personal Risk", moral = "Social Risk")

ccei_table <- function(budgets) {
    rows <- lapply(names(treatments), function(name) {
        ccei <- analyze(read_choices(file.path(budgets, paste0(name, ".txt"))), mode = "garp",
                        measures = "ccei")$ccei
        data.frame(treatment = treatments[[name]], subjects = length(ccei), mean = mean(ccei),
                   share_above_0_9 = mean(ccei > 0.9))
    })
    do.call(rbind, rows)
}

# Writes ccei-histograms.png, power-by-pass.png and p-ccei-by-pass.png into folder; power and
# p_ccei from `draws` uniform random choosers per subject on the subject's own budgets (seed 1, so
# the figures are the same each time).
ccei_figures <- function(budgets, folder, draws = 1000) {
    dir.create(folder, showWarnings = FALSE, recursive = TRUE)
    data <- lapply(names(treatments), function(name) {
        choices <- read_choices(file.path(budgets, paste0(name, ".txt")))
        results <- analyze(choices, mode = "garp", measures = "ccei")
        random <- power(choices, mode = "garp", draws = draws, seed = 1)
        list(ccei = results$ccei, passes = results$violations == 0, power = random$power, p_ccei = random$p_ccei)
    })
    names(data) <- treatments

    png(file.path(folder, "ccei-histograms.png"), width = 1500, height = 500, res = 120, type = "cairo")
    par(mfrow = c(1, 3), mar = c(4.5, 4.5, 3, 1))
    for (label in treatments) {
        hist(data[[label]]$ccei, breaks = seq(0, 1, by = 0.05), main = label, xlab = "CCEI (GARP)",
             ylab = "subjects", col = "grey80", border = "grey30")
        abline(v = 0.9, lty = 2)
    }
    dev.off()

    by_pass <- function(file, column, ylab) {
        png(file.path(folder, file), width = 1500, height = 500, res = 120, type = "cairo")
        par(mfrow = c(1, 3), mar = c(4.5, 4.5, 4, 1))
        for (label in treatments) {
            d <- data[[label]]
            pass <- factor(d$passes, levels = c(FALSE, TRUE), labels = c("fails GARP", "passes GARP"))
            stripchart(d[[column]] ~ pass, vertical = TRUE, method = "jitter", jitter = 0.2, pch = 1,
                       ylim = c(0, 1), ylab = ylab, xlab = "")
            title(main = label, line = 2)
            mtext(sprintf("lowest %.3f, mean %.3f", min(d[[column]]), mean(d[[column]])), side = 3, line = 0.5,
                  cex = 0.8)
        }
        dev.off()
    }
    by_pass("power-by-pass.png", "power", paste0("power against ", draws, " random choosers"))
    by_pass("p-ccei-by-pass.png", "p_ccei", "p_ccei: share of random choosers as efficient")
    invisible(file.path(folder, c("ccei-histograms.png", "power-by-pass.png", "p-ccei-by-pass.png")))
}

if (sys.nframe() == 0L) {
    here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1L]))
    budgets <- file.path(here, "..", "tests", "data", "budgets")
    print(ccei_table(budgets), digits = 3, row.names = FALSE)
    args <- commandArgs(TRUE)
    if (length(args) == 2L && args[1L] == "--figures") {
        cat("figures:", ccei_figures(budgets, args[2L]), sep = "\n")
    }
}
