# A count of draws or sets: one whole number from 1 to R's largest integer.
one_count <- function(x, what) {
    if (!is.numeric(x) || length(x) != 1L || is.na(x) || x < 1 || x > .Machine$integer.max || x != floor(x)) {
        stop(what, ": one whole number of at least 1", call. = FALSE)
    }
    as.integer(x)
}

one_number <- function(x, what, low = 0, high = 1) {
    if (!is.numeric(x) || length(x) != 1L || is.na(x) || x < low || x > high) {
        stop(what, ": one number from ", low, " to ", high, call. = FALSE)
    }
    as.double(x)
}

one_seed <- function(seed) {
    if (!is.numeric(seed) || length(seed) != 1L || is.na(seed)) stop("seed: one whole number", call. = FALSE)
    as.double(seed)
}

# The threads of the power runs: NULL for every core, as the command-line tool counts them.
power_jobs <- function(jobs) {
    if (is.null(jobs)) return(0L)
    one_count(jobs, "jobs")
}

# The gigabytes the examinations under way may take together: NULL for the command-line tool's
# default (4, or half the machine's memory), passed on as 0.
memory_gb <- function(max_memory) {
    if (is.null(max_memory)) return(0)
    if (!is.numeric(max_memory) || length(max_memory) != 1L || is.na(max_memory) || !(max_memory > 0)) {
        stop("max_memory: one number of gigabytes above 0", call. = FALSE)
    }
    as.double(max_memory)
}

one_mode <- function(mode) {
    if (!is.character(mode) || length(mode) != 1L || is.na(mode)) {
        stop("mode: one of sarp, garp or warp", call. = FALSE)
    }
    mode
}

power <- function(df, mode = "garp", confidence = 0, draws = 1000, kind = "uniform", mu = NULL,
                  measures = character(), seed = 1, jobs = NULL, max_memory = NULL) {
    cols <- choice_columns(df, "power")
    if (!is.character(kind) || length(kind) != 1L || is.na(kind)) {
        stop("kind: one of uniform, undominated or mix", call. = FALSE)
    }
    if (kind == "mix" && is.null(mu)) stop("kind mix: needs mu (the share of choices replaced)", call. = FALSE)
    if (kind != "mix" && !is.null(mu)) stop("mu: only with kind = \"mix\"", call. = FALSE)
    if (!is.character(measures) || !all(measures %in% "v")) {
        stop("measures: only \"v\" (p_v, from the exact V of every set)", call. = FALSE)
    }
    .vx_power(cols[[1L]], cols[[2L]], cols[[3L]], cols[[4L]], cols[[5L]], analysis_modes(mode),
              one_number(confidence, "confidence", 0, Inf), one_count(draws, "draws"), kind,
              if (is.null(mu)) 0 else one_number(mu, "mu"), length(measures) > 0L, one_seed(seed),
              power_jobs(jobs), memory_gb(max_memory))
}

baseline <- function(df, sets, budgets_per_set = NULL, mode = "garp", confidence = 0, seed = 1, jobs = NULL,
                     max_memory = NULL) {
    cols <- choice_columns(df, "baseline")
    per_set <- if (is.null(budgets_per_set)) 0L else one_count(budgets_per_set, "budgets_per_set")
    .vx_baseline(cols[[1L]], cols[[2L]], cols[[3L]], cols[[4L]], cols[[5L]], as.double(one_count(sets, "sets")),
                 per_set, one_mode(mode), one_number(confidence, "confidence", 0, Inf), one_seed(seed),
                 power_jobs(jobs), memory_gb(max_memory))
}

compare <- function(a, b, draws = 1000, mu = 0, epsilon = 1e-4, mode = "garp", confidence = 0, seed = 1,
                    jobs = NULL, max_memory = NULL) {
    .vx_compare(choice_columns(a, "compare"), choice_columns(b, "compare"), one_count(draws, "draws"), one_number(mu, "mu"),
                one_number(epsilon, "epsilon"), one_mode(mode), one_number(confidence, "confidence", 0, Inf),
                one_seed(seed), power_jobs(jobs), memory_gb(max_memory))
}
