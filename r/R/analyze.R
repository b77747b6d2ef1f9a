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

# TRUE or FALSE, one value.
one_flag <- function(x, name) {
    if (!is.logical(x) || length(x) != 1L || is.na(x)) {
        stop(name, ": TRUE or FALSE", call. = FALSE)
    }
    x
}

analyze <- function(df, mode = "sarp", confidence = 0, measures = character(), jobs = NULL, v_budget = NULL,
                    relation = NULL, efficiency = NULL, degree = NULL, symmetric = FALSE, search_nodes = NULL,
                    per_choice = FALSE) {
    data <- choice_data(df)
    if (!is.character(measures) || anyNA(measures)) {
        stop("measures: names of measures (v, ccei, mpi, cycle, varian, inverse_varian, nmci, swaps, harp, cm or all)",
             call. = FALSE)
    }
    # NULL: no clock, only the search nodes bound exact V, so the result depends on the data alone.
    .vx_analyze(data, analysis_modes(mode), option_value(confidence, "confidence"), option_jobs(jobs),
                paste(measures, collapse = ","), if (is.null(v_budget)) 0 else option_value(v_budget, "v_budget"),
                relation_name(relation), efficiency_value(efficiency),
                if (is.null(degree)) NA_real_ else option_value(degree, "degree"), one_flag(symmetric, "symmetric"),
                if (is.null(search_nodes)) 0 else option_value(search_nodes, "search_nodes"),
                one_flag(per_choice, "per_choice"))
}
