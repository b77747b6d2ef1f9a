# The modes of a run by name.
analysis_modes <- function(mode) {
    if (!is.character(mode) || length(mode) != 1L || is.na(mode)) {
        stop("mode: one of sarp, garp, warp or all", call. = FALSE)
    }
    # "all" tests every axiom, one row per user and axiom, in this order.
    if (tolower(mode) == "all") c("sarp", "garp", "warp") else tolower(mode)
}

analyze <- function(df, mode = "sarp", confidence = 0, measures = character(), jobs = NULL, v_budget = NULL) {
    data <- choice_data(df)
    if (!is.numeric(confidence) || length(confidence) != 1L || is.na(confidence)) {
        stop("confidence: one number of at least 0", call. = FALSE)
    }
    if (is.null(jobs)) {
        jobs <- 0L
    } else if (!is.numeric(jobs) || length(jobs) != 1L || is.na(jobs) || jobs < 1) {
        stop("jobs: NULL or a number of at least 1", call. = FALSE)
    }
    if (!is.character(measures) || anyNA(measures)) {
        stop("measures: names of measures (v, ccei, mpi, cycle, harp, cm or all)", call. = FALSE)
    }
    # NULL: no clock, only the search nodes bound exact V, so the result depends on the data alone.
    if (is.null(v_budget)) {
        v_budget <- 0
    } else if (!is.numeric(v_budget) || length(v_budget) != 1L || is.na(v_budget) || !(v_budget > 0)) {
        stop("v_budget: NULL or one number of seconds above 0", call. = FALSE)
    }
    .vx_analyze(data, analysis_modes(mode),
                as.double(confidence), as.integer(jobs), paste(measures, collapse = ","), as.double(v_budget))
}
