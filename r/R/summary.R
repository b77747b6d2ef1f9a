# summary(): the study summary of choice data, a tidy table or data files; every other object goes
# to base::summary, so that the package's name for the table never takes summary() from a user.
summary <- function(object, ..., mode = "garp", confidence = NULL, measures = character(), by = NULL,
                    jobs = NULL, v_budget = NULL, relation = NULL, efficiency = NULL) {
    kind <- summary_kind(object)
    if (is.null(kind)) return(base::summary(object, ...))
    if (...length() != 0L) stop("summary: unknown arguments for a study summary", call. = FALSE)
    tidy_args <- list(confidence = confidence, relation = relation, efficiency = efficiency)
    if (kind %in% c("tidy", "tidy files")) {
        if (length(measures) != 0L || !all(vapply(tidy_args, is.null, logical(1)))) {
            stop("measures, confidence, relation, efficiency: a tidy table holds the measures it was made with",
                 call. = FALSE)
        }
    } else if (!is.null(by) && kind == "files") {
        stop("by: groups a data frame's rows or a tidy table's; a data file is one source", call. = FALSE)
    }
    analyzed <- function(df) {
        analyze(df, mode = mode, confidence = if (is.null(confidence)) 0 else confidence,
                measures = c("ccei", "v", measures), jobs = jobs, v_budget = v_budget, relation = relation,
                efficiency = efficiency)
    }
    tidy <- switch(kind,
        tidy = object,
        "tidy files" = do.call(rbind, lapply(object, tidy_file)),
        files = do.call(rbind, lapply(object, function(path) with_source(analyzed(read_choices(path)), path))),
        choices = if (is.null(by)) with_source(analyzed(object), "") else grouped_tidy(object, by, analyzed))
    group <- if (kind %in% c("tidy", "tidy files") && !is.null(by)) by else "source"
    if (!is.character(group) || length(group) != 1L || is.na(group)) stop("by: one column name", call. = FALSE)
    if (!group %in% names(tidy)) tidy <- with_source(tidy, "")
    columns <- .vx_summary(tidy_text(tidy), group)
    columns$subjects <- as.integer(columns$subjects)
    as.data.frame(columns, stringsAsFactors = FALSE, optional = TRUE)
}

# What summary() makes of an object: "choices" (a data frame as analyze() takes it), "tidy" (a
# table of analyze()), "files" or "tidy files" (names of existing files of one kind), NULL for
# anything else, which base::summary describes.
summary_kind <- function(object) {
    if (is.data.frame(object)) {
        if (all(c("user_id", "mode", "e", "violations") %in% names(object))) return("tidy")
        five <- all(c("user_id", "hold", "pass", "max_hold", "max_pass") %in% names(object))
        return(if (five || frame_goods(object) > 0L) "choices" else NULL)
    }
    if (!is.character(object) || length(object) == 0L || anyNA(object) || is.object(object)) return(NULL)
    if (!all(file.exists(object)) || any(dir.exists(object))) return(NULL)
    tidy <- vapply(object, is_tidy_file, logical(1))
    if (all(tidy)) return("tidy files")
    if (any(tidy)) stop("object: give either tidy tables of analyze or choice data, not both", call. = FALSE)
    "files"
}

# A tidy table written by analyze starts with these names.
is_tidy_file <- function(path) {
    first <- readLines(path, n = 1L, warn = FALSE)
    length(first) == 1L && (startsWith(first, "user_id,mode,") || startsWith(first, "source,user_id,mode,"))
}

# A tidy file's cells as texts, so that its numbers reach the summary as written; its rows'
# source is the file's name unless it has a source column.
tidy_file <- function(path) {
    df <- utils::read.csv(path, colClasses = "character", na.strings = character(), check.names = FALSE)
    if (names(df)[1L] == "source") df else with_source(df, path)
}

with_source <- function(tidy, source) {
    cbind(data.frame(source = rep(source, nrow(tidy)), stringsAsFactors = FALSE), tidy)
}

# The tidy tables of each value of the column `by`, in the order the values first appear, each
# analysed on its own and named by its value.
grouped_tidy <- function(df, by, analyzed) {
    if (!is.character(by) || length(by) != 1L || is.na(by) || !by %in% names(df)) {
        stop("by: no column ", if (is.character(by)) by[1L] else "", " in the data", call. = FALSE)
    }
    keys <- unique(df[[by]])
    rest <- df[setdiff(names(df), by)]
    parts <- lapply(seq_along(keys), function(k) {
        rows <- df[[by]] %in% keys[k]
        with_source(analyzed(rest[rows, , drop = FALSE]), as.character(keys[k]))
    })
    do.call(rbind, parts)
}

# The tidy table as comma-separated text: doubles with 17 significant digits, which read back as
# the very doubles, texts quoted, NA an empty cell.
tidy_text <- function(tidy) {
    quoted <- function(x) paste0('"', gsub('"', '""', x, fixed = TRUE), '"')
    cells <- lapply(tidy, function(v) {
        text <- if (is.double(v)) sprintf("%.17g", v) else if (is.numeric(v)) as.character(v) else quoted(v)
        text[is.na(v)] <- ""
        text
    })
    lines <- if (nrow(tidy) == 0L) character() else do.call(paste, c(unname(cells), sep = ","))
    paste0(paste(c(paste(quoted(names(tidy)), collapse = ","), lines), collapse = "\n"), "\n")
}
