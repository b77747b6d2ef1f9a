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

analyze <- function(df, mode = "sarp", confidence = 0, measures = character(), jobs = NULL, v_budget = 3,
                    relation = NULL, efficiency = NULL) {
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
        stop("measures: names of measures (v, ccei, mpi, cycle or all)", call. = FALSE)
    }
    if (!is.numeric(v_budget) || length(v_budget) != 1L || is.na(v_budget)) {
        stop("v_budget: one number of seconds above 0", call. = FALSE)
    }
    .vx_analyze(data, analysis_modes(mode),
                as.double(confidence), as.integer(jobs), paste(measures, collapse = ","), as.double(v_budget),
                relation_name(relation), efficiency_value(efficiency))
}
