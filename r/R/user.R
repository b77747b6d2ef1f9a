details <- function(df, user, mode = "sarp", confidence = 0, relation = NULL, efficiency = NULL) {
    .vx_details(choice_data(df), one_user(user), mode, as.double(confidence), relation_name(relation),
                efficiency_value(efficiency))
}

recover <- function(df, user, mode = "sarp", confidence = 0, at = NULL, sets = NULL) {
    cols <- choice_columns(df, "Recover")
    json <- .vx_recover(cols[[1L]], cols[[2L]], cols[[3L]], cols[[4L]], cols[[5L]], one_user(user), mode,
                        as.double(confidence), pair_matrix(at, "at"), pair_matrix(sets, "sets"))
    jsonlite::fromJSON(json, simplifyVector = FALSE)
}
