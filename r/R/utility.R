utility <- function(df, user = NULL, at = NULL, drop_v = FALSE) {
    if (!is.null(at) && (!is.numeric(at) || anyNA(at) || !all(is.finite(at)))) {
        stop("at: must be finite numbers", call. = FALSE)
    }
    if (!is.logical(drop_v) || length(drop_v) != 1L || is.na(drop_v)) {
        stop("drop_v: TRUE or FALSE", call. = FALSE)
    }
    result <- .vx_utility(choice_data(df), if (is.null(user)) NULL else one_user(user),
                          if (is.null(at)) numeric() else as.double(at), drop_v)
    for (note in result$notes) warning(note, call. = FALSE)
    as.data.frame(result$columns, stringsAsFactors = FALSE)
}
