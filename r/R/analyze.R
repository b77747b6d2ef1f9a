# The modes of a run by name.
analysis_modes <- function(mode) {
    if (!is.character(mode) || length(mode) != 1L || is.na(mode)) {
        stop("mode: one of sarp, garp, warp or all", call. = FALSE)
    }
    # "all" tests every axiom, one row per user and axiom, in this order.
    if (tolower(mode) == "all") c("sarp", "garp", "warp") else tolower(mode)
}

analyze <- function(df, mode = "sarp", confidence = 0, measures = character(), jobs = NULL, v_budget = 3) {
    data <- choice_data(df)
    if (!is.character(measures) || anyNA(measures)) {
        stop("measures: names of measures (v, ccei, mpi, cycle or all)", call. = FALSE)
    }
    .vx_analyze(data, analysis_modes(mode), option_value(confidence, "confidence"), option_jobs(jobs),
                paste(measures, collapse = ","), option_value(v_budget, "v_budget"))
}
