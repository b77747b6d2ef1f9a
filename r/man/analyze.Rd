\name{analyze}
\alias{analyze}
\title{Test every user's choices against an axiom of revealed preference}
\description{
Examines each user of a data frame of budget-experiment choices under SARP, GARP or WARP (or
all three) and returns the tidy table of the command-line tool's \code{analyze --format tidy}:
the same rows, in the same order, with the same numbers.
}
\usage{
analyze(df, mode = "sarp", confidence = 0, measures = character(), jobs = NULL, v_budget = NULL,
        relation = NULL, efficiency = NULL, degree = NULL, symmetric = FALSE, search_nodes = NULL,
        per_choice = FALSE)
}
\arguments{
  \item{df}{a data frame of choices, one row per choice: the columns \code{user_id},
    \code{hold}, \code{pass}, \code{max_hold}, \code{max_pass} (taken by name; a frame of
    neither form is refused), as \code{\link{read_choices}} returns them; or a data frame of
    prices and quantities of any number of goods, its first column the user id and the others
    named as a file's header (\code{p1..pK} and \code{x1..xK}, or \code{price_<good>} and
    \code{quantity_<good>}), its values checked as the tool checks such a file's rows
    (\code{"Price not positive in line 2, column 3"}). Numeric user ids are
    written as the text files' numeric ids are; one of 2^53 or more, which a double cannot tell
    from its neighbours, is refused (give such ids as texts).}
  \item{mode}{\code{"sarp"}, \code{"garp"}, \code{"warp"}, or \code{"all"}: every axiom, one row
    per user and axiom (sarp, garp, warp).}
  \item{confidence}{the distance within which two bundles count as the same choice.}
  \item{measures}{the measures beyond the results row, as the command-line tool's
    \code{--measures}: any of \code{"v"} (exact V, the Houtman--Maks index: the fewest choices to drop, and a proven lower bound), \code{"ccei"} (the
    standard CCEI), \code{"mpi"} (the money pump bounds), \code{"cycle"} (the choices that set E),
    or \code{"all"}; a comma-separated text is read as the tool reads it.}
  \item{jobs}{the number of threads; \code{NULL} lets the table choose, as the command-line tool
    does.}
  \item{v_budget}{\code{NULL} (the default) or the seconds exact V may take per user beside its
    search nodes (as \code{--search-nodes} counts them by default); past either, \code{v} is
    \code{NA} and \code{v_lower} a proven lower bound. With seconds the result depends on the
    machine.}
  \item{relation}{\code{NULL} or \code{"line"}: the program's own relation (a bundle on or below
    a budget line; GARP a cycle of strict steps), the default for the five columns;
    \code{"expenditure"}: the published one (\eqn{p_j x_i \le e\,p_j x_j}, strictly when \eqn{<};
    GARP a cycle of weak steps with one strict step; violations counted as the R package revpref
    counts them; E the CCEI), the only one of prices and quantities.}
  \item{efficiency}{\code{NULL} (1) or e of the expenditure relation, \eqn{0 < e \le 1}; refused
    with \code{"line"}.}
  \item{degree}{\code{NULL} (1) or the degree \eqn{\alpha > 0} of \code{varian},
    \code{inverse_varian} and \code{nmci}, as \code{--degree}.}
  \item{symmetric}{\code{TRUE}: the measures asked (\code{varian}, \code{inverse_varian},
    \code{nmci}, \code{swaps}, \code{harp}, \code{cm}) on the symmetric extension, as
    \code{--symmetric}; the table gains a column \code{symmetric} (1) after \code{relation}. At
    most 4 goods.}
  \item{search_nodes}{\code{NULL} (the tool's default) or the search nodes exact V and each of
    \code{varian}, \code{inverse_varian}, \code{nmci} and \code{swaps} may take per user, at
    least 1, as \code{--search-nodes}; past them the value is \code{NA} and its bounds proven.}
  \item{per_choice}{\code{TRUE}: also the per-choice table of \code{--per-choice}, one row per
    user and choice. It implies \code{measures} \code{"v"}, \code{"varian"} and
    \code{"cycle"} (their columns join the tidy table), and needs \code{relation =
    "expenditure"} and one mode; it has no symmetric version.}
}
\value{
A data frame with the columns \code{user_id} (character), \code{mode}, \code{confidence}, (when
\code{relation} is given) \code{relation},
\code{e} (Afriat's efficiency index), \code{ev} (the E+V index; \code{NA} under WARP),
\code{estimated_v}, \code{violations} and \code{data_size}; one row per user (and mode), users
in the tool's key order (byte order of the id texts). The extra measures add their columns in
this order: \code{v} and \code{v_lower} (integers), \code{ccei}, \code{mpi_min} and
\code{mpi_max} (doubles), \code{e_cycle} (character, the cycle behind E as \code{"12>31>12"});
a cell the tool's tidy table leaves empty is \code{NA}.

With \code{per_choice = TRUE}, a list of two data frames: \code{table}, the tidy table above,
and \code{per_choice}, the file of \code{--per-choice}: \code{user_id}, \code{choice} (the
choice's row within its user in load order, from 1), \code{dropped} (1 for a choice of exact V's
set), \code{varian_e} (Varian's optimal per-choice efficiency \eqn{1 - a_t}) and
\code{on_e_cycle} (1 for a choice on the cycle behind E), integers but \code{varian_e};
\code{dropped} and \code{varian_e} are \code{NA} where their search ran out of its nodes.
}
\details{
An unknown measure stops with the tool's message, \code{"measures: unknown measure 'x' (v,
ccei, mpi, cycle or all)"}. A negative value stops with the text scanner's message, \code{"Negative value in line 4, column
4"}, where the line is the row of \code{df}. The run can be interrupted (Ctrl+C): the threads
stop within one user and nothing is returned.
}
\references{
Samuelson, P. A. (1938). A note on the pure theory of consumer's behaviour. \emph{Economica} 5(17), 61--71.

Houthakker, H. S. (1950). Revealed preference and the utility function. \emph{Economica} 17(66), 159--174.

Varian, H. R. (1982). The nonparametric approach to demand analysis. \emph{Econometrica} 50(4), 945--973.

Afriat, S. N. (1967). The construction of utility functions from expenditure data. \emph{International Economic Review} 8(1), 67--77.

Afriat, S. N. (1972). Efficiency estimation of production functions. \emph{International Economic Review} 13(3), 568--598.

Houtman, M. and Maks, J. A. H. (1985). Determining all maximal data subsets consistent with revealed preference. \emph{Kwantitatieve Methoden} 19, 89--104. (Exact V is the Houtman--Maks index.)

Echenique, F., Lee, S. and Shum, M. (2011). The money pump as a measure of revealed preference violations. \emph{Journal of Political Economy} 119(6), 1201--1223.

Smeulders, B., Cherchye, L., Spieksma, F. C. R. and De Rock, B. (2013). The money pump as a measure of revealed preference violations: a comment. \emph{Journal of Political Economy} 121(6), 1248--1258.
}
\seealso{\code{\link{read_choices}}, \code{\link{details}}, \code{\link{three_users}}}
\examples{
analyze(three_users)
analyze(three_users, mode = "all", jobs = 1)
analyze(three_users, mode = "garp", measures = c("v", "ccei"), v_budget = 1)
}
