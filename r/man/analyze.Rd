\name{analyze}
\alias{analyze}
\title{Test every user's choices against an axiom of revealed preference}
\description{
Examines each user of a data frame of budget-experiment choices under SARP, GARP or WARP (or
all three) and returns the tidy table of the command-line tool's \code{analyze --format tidy}:
the same rows, in the same order, with the same numbers.
}
\usage{
analyze(df, mode = "sarp", confidence = 0, measures = character(), jobs = NULL, v_budget = NULL)
}
\arguments{
  \item{df}{a data frame of choices, one row per choice: the columns \code{user_id},
    \code{hold}, \code{pass}, \code{max_hold}, \code{max_pass} (taken by name, else the five
    columns in this order), as \code{\link{read_choices}} returns them; or a data frame of
    prices and quantities of any number of goods, its first column the user id and the others
    named as a file's header (\code{p1..pK} and \code{x1..xK}, or \code{price_<good>} and
    \code{quantity_<good>}), its values checked as the tool checks such a file's rows
    (\code{"Price not positive in line 2, column 3"}). Numeric user ids are
    written as the text files' numeric ids are.}
  \item{mode}{\code{"sarp"}, \code{"garp"}, \code{"warp"}, or \code{"all"}: every axiom, one row
    per user and axiom (sarp, garp, warp).}
  \item{confidence}{the distance within which two bundles count as the same choice.}
  \item{measures}{the measures beyond the results row, as the command-line tool's
    \code{--measures}: any of \code{"v"} (exact V and a proven lower bound), \code{"ccei"} (the
    standard CCEI), \code{"mpi"} (the money pump bounds), \code{"cycle"} (the choices that set E),
    or \code{"all"}; a comma-separated text is read as the tool reads it.}
  \item{jobs}{the number of threads; \code{NULL} lets the table choose, as the command-line tool
    does.}
  \item{v_budget}{\code{NULL} (the default) or the seconds exact V may take per user beside its
    search nodes (as \code{--search-nodes} counts them by default); past either, \code{v} is
    \code{NA} and \code{v_lower} a proven lower bound. With seconds the result depends on the
    machine.}
}
\value{
A data frame with the columns \code{user_id} (character), \code{mode}, \code{confidence},
\code{e} (Afriat's efficiency index), \code{ev} (the E+V index; \code{NA} under WARP),
\code{estimated_v}, \code{violations} and \code{data_size}; one row per user (and mode), users
in the tool's key order (byte order of the id texts). The extra measures add their columns in
this order: \code{v} and \code{v_lower} (integers), \code{ccei}, \code{mpi_min} and
\code{mpi_max} (doubles), \code{e_cycle} (character, the cycle behind E as \code{"12>31>12"});
a cell the tool's tidy table leaves empty is \code{NA}.
}
\details{
An unknown measure stops with the tool's message, \code{"measures: unknown measure 'x' (v,
ccei, mpi, cycle or all)"}. A negative value stops with the text scanner's message, \code{"Negative value in line 4, column
4"}, where the line is the row of \code{df}. The run can be interrupted (Ctrl+C): the threads
stop within one user and nothing is returned.
}
\seealso{\code{\link{read_choices}}, \code{\link{details}}, \code{\link{three_users}}}
\examples{
analyze(three_users)
analyze(three_users, mode = "all", jobs = 1)
analyze(three_users, mode = "garp", measures = c("v", "ccei"), v_budget = 1)
}
