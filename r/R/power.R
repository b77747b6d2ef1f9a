# A seed: a whole number, and within 2^53, where R's doubles are still exact (the engine checks).
one_seed <- function(seed) option_value(seed, "seed")

# The gigabytes the examinations under way may take together: NULL for the command-line tool's
# default (4, or half the machine's memory), passed on as 0.
memory_gb <- function(max_memory) {
    if (is.null(max_memory)) 0 else option_value(max_memory, "max_memory")
}

one_mode <- function(mode) {
    if (!is.character(mode) || length(mode) != 1L || is.na(mode)) {
        stop("mode: one of sarp, garp or warp", call. = FALSE)
    }
    mode
}

power <- function(df, mode = "garp", confidence = 0, draws = 1000, kind = "uniform", mu = NULL,
                  measures = character(), seed = 1, jobs = NULL, max_memory = NULL, relation = NULL, efficiency = NULL,
                  replace = NULL) {
    cols <- choice_columns(df, "power")
    if (!is.character(kind) || length(kind) != 1L || is.na(kind)) {
        stop("kind: one of uniform, undominated or mix", call. = FALSE)
    }
    if (kind == "mix" && is.null(mu)) stop("kind mix: needs mu (the share of choices replaced)", call. = FALSE)
    if (kind != "mix" && !is.null(mu)) stop("mu: only with kind = \"mix\"", call. = FALSE)
    if (kind != "mix" && !is.null(replace)) stop("replace: only with kind = \"mix\"", call. = FALSE)
    if (!is.character(measures) || !all(measures %in% "v")) {
        stop("measures: only \"v\" (p_v, from the exact V of every set)", call. = FALSE)
    }
    .vx_power(cols[[1L]], cols[[2L]], cols[[3L]], cols[[4L]], cols[[5L]], analysis_modes(mode),
              option_value(confidence, "confidence"), option_value(draws, "draws"), kind,
              if (is.null(mu)) 0 else option_value(mu, "mu"), length(measures) > 0L, one_seed(seed),
              option_jobs(jobs), memory_gb(max_memory), relation_name(relation), efficiency_value(efficiency),
              replace_name(replace))
}

# Where a replacing draw comes from: "" (the whole line) when not given.
replace_name <- function(replace) {
    if (is.null(replace)) return("")
    if (!is.character(replace) || length(replace) != 1L || is.na(replace)) {
        stop("replace: one of line or undominated", call. = FALSE)
    }
    replace
}

baseline <- function(df, sets, budgets_per_set = NULL, mode = "garp", confidence = 0, seed = 1, jobs = NULL,
                     max_memory = NULL, relation = NULL, efficiency = NULL) {
    cols <- choice_columns(df, "baseline")
    per_set <- if (is.null(budgets_per_set)) 0L else as.integer(option_value(budgets_per_set, "budgets_per_set"))
    .vx_baseline(cols[[1L]], cols[[2L]], cols[[3L]], cols[[4L]], cols[[5L]], option_value(sets, "sets"),
                 per_set, one_mode(mode), option_value(confidence, "confidence"), one_seed(seed),
                 option_jobs(jobs), memory_gb(max_memory), relation_name(relation), efficiency_value(efficiency))
}

compare <- function(a, b, draws = 1000, mu = 0, epsilon = 1e-4, mode = "garp", confidence = 0, seed = 1,
                    jobs = NULL, max_memory = NULL, relation = NULL, efficiency = NULL, replace = NULL) {
    .vx_compare(choice_columns(a, "compare"), choice_columns(b, "compare"), option_value(draws, "draws"),
                option_value(mu, "mu"), option_value(epsilon, "epsilon"), one_mode(mode),
                option_value(confidence, "confidence"), one_seed(seed), option_jobs(jobs), memory_gb(max_memory),
                relation_name(relation), efficiency_value(efficiency), replace_name(replace))
}
