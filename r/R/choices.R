# The goods of a data frame in the general form (its first column the user id, the others named
# p1..pK and x1..xK, or price_<good> and quantity_<good>, as a file's header); 0 for another frame.
frame_goods <- function(df) {
    named <- c("user_id", "hold", "pass", "max_hold", "max_pass")
    if (!is.data.frame(df) || all(named %in% names(df)) || length(df) < 3L) return(0L)
    .vx_goods_count(names(df))
}

# The columns of a data frame of choices for the engine: the five columns, or the prices and
# quantities of a frame in the general form, whose names travel along for the engine to read.
choice_data <- function(df) {
    if (frame_goods(df) == 0L) return(choice_columns(df))
    ids <- df[[1L]]
    if (is.factor(ids)) ids <- as.character(ids)
    if (is.logical(ids)) ids <- as.integer(ids)
    # Cells that are no numbers become NA, refused as the tool refuses such a field.
    values <- lapply(df[-1L], function(v) {
        if (is.numeric(v) || is.logical(v)) as.double(v) else suppressWarnings(as.double(as.character(v)))
    })
    data <- c(list(ids), unname(values))
    attr(data, "header") <- names(df)
    data
}

# The five columns of a data frame of choices, in the engine's order: the user id, then hold,
# pass, max hold and max pass as doubles. Columns are taken by name, else by position. A frame
# of prices and quantities is refused by what works on budget lines (what names it).
choice_columns <- function(df, what = NULL) {
    if (!is.data.frame(df)) {
        stop("df: a data frame of choices (user_id, hold, pass, max_hold, max_pass)", call. = FALSE)
    }
    goods <- if (is.null(what)) 0L else frame_goods(df)
    if (goods != 0L && goods != 2L) stop(.vx_two_goods_refusal(what, goods), call. = FALSE)
    if (goods == 2L) stop(what, ": takes the five columns, not prices and quantities", call. = FALSE)
    # By name, as the Python package takes them: a frame of neither form is refused, never read by
    # position (a frame of prices and quantities under other names would be read as budget lines).
    named <- c("user_id", "hold", "pass", "max_hold", "max_pass")
    if (!all(named %in% names(df))) {
        stop("df: needs the five columns user_id, hold, pass, max_hold, max_pass, or a user id then prices and ",
             "quantities named p1..pK and x1..xK (or price_<good> and quantity_<good>); it has ",
             paste(names(df), collapse = ", "), call. = FALSE)
    }
    cols <- df[named]
    ids <- cols[[1L]]
    if (is.factor(ids)) ids <- as.character(ids)
    if (is.logical(ids)) ids <- as.integer(ids)
    values <- lapply(cols[2:5], function(v) {
        if (!is.numeric(v)) stop("df: hold, pass, max_hold and max_pass must be numbers", call. = FALSE)
        as.double(v)
    })
    c(list(ids), unname(values))
}

# A value under the command-line tool's rule of the option `name` (core/OptionRules: jobs,
# confidence, draws, ...), refused with the tool's message ("jobs: must be at least 1").
option_value <- function(x, name) .vx_option(name, x)

# The threads asked for: NULL for the run's own choice (0), else a count of at least 1; beyond R's
# integers the run's cap of four per core holds anyway.
option_jobs <- function(jobs) {
    if (is.null(jobs)) return(0L)
    as.integer(min(option_value(jobs, "jobs"), .Machine$integer.max))
}

# A user id as the engine's text: one value, character or a number.
one_user <- function(user) {
    if (length(user) != 1L || is.na(user) || !(is.character(user) || is.numeric(user))) {
        stop("user: one user id", call. = FALSE)
    }
    if (is.numeric(user) && !is.integer(user)) as.double(user) else user
}

# Pairs as a two-column matrix: NULL, one pair c(a, b), a list of pairs or a two-column matrix.
pair_matrix <- function(x, what) {
    if (is.null(x)) return(matrix(numeric(), ncol = 2L))
    if (is.list(x)) x <- do.call(rbind, lapply(x, as.double))
    if (is.null(dim(x))) x <- matrix(as.double(x), ncol = 2L, byrow = TRUE)
    if (ncol(x) != 2L || anyNA(x) || !is.numeric(x) || !all(is.finite(x))) {
        stop(what, ": pairs of numbers", call. = FALSE)
    }
    storage.mode(x) <- "double"
    x
}

