# The modes of a run by name.
analysis_modes <- function(mode) {
    if (!is.character(mode) || length(mode) != 1L || is.na(mode)) {
        stop("mode: one of sarp, garp, warp or all", call. = FALSE)
    }
    # "all" tests every axiom, one row per user and axiom, in this order.
    if (tolower(mode) == "all") c("sarp", "garp", "warp") else tolower(mode)
}

# The relation and efficiency as the engine takes them: "" and NA when not given.
relation_name <- function(relation) {
    if (is.null(relation)) return("")
    if (!is.character(relation) || length(relation) != 1L || is.na(relation)) {
        stop("relation: one of line or expenditure", call. = FALSE)
    }
    relation
}

efficiency_value <- function(efficiency) {
    if (is.null(efficiency)) return(NA_real_)
    if (!is.numeric(efficiency) || length(efficiency) != 1L || is.na(efficiency)) {
        stop("efficiency: must be a number above 0 and at most 1", call. = FALSE)
    }
    as.double(efficiency)
}

analyze <- function(df, mode = "sarp", confidence = 0, measures = character(), jobs = NULL, v_budget = NULL,
                    relation = NULL, efficiency = NULL) {
    data <- choice_data(df)
    if (!is.character(measures) || anyNA(measures)) {
        stop("measures: names of measures (v, ccei, mpi, cycle, harp, cm or all)", call. = FALSE)
    }
    # NULL: no clock, only the search nodes bound exact V, so the result depends on the data alone.
    .vx_analyze(data, analysis_modes(mode), option_value(confidence, "confidence"), option_jobs(jobs),
                paste(measures, collapse = ","), if (is.null(v_budget)) 0 else option_value(v_budget, "v_budget"),
                relation_name(relation), efficiency_value(efficiency))
}
