\name{summary}
\alias{summary}
\title{The table papers print: pass shares and mean efficiency per treatment and axiom}
\description{
The study summary of the command-line tool's \code{summary}: one row per group of subjects (a
data file, a value of the column \code{by}, or a tidy table's source) and axiom, with the
share of subjects that pass, the mean and median of E and of the CCEI, the share with a CCEI
above 0.9, the mean exact V and the mean of each further measure asked. The same rows and the
same doubles as the tool's table.

The name is base R's \code{summary}: this function computes the study summary only for choice
data, a tidy table of \code{\link{analyze}} or the names of data files, and hands every other
object, with all its arguments, to \code{base::summary}, so that \code{summary(1:10)},
\code{summary(fit)} of a model or \code{summary(df)} of another data frame give what they give
without the package.
}
\usage{
summary(object, ..., mode = "garp", confidence = NULL, measures = character(), by = NULL,
        jobs = NULL, v_budget = NULL, relation = NULL, efficiency = NULL)
}
\arguments{
  \item{object}{one of:
    a data frame of choices as \code{\link{analyze}} takes it (the five columns, or prices and
    quantities), analysed first under \code{mode} with the measures \code{ccei}, \code{v} and
    the further \code{measures}, each group of \code{by} on its own;
    a tidy table of \code{\link{analyze}} (it has the columns \code{user_id}, \code{mode},
    \code{e} and \code{violations}), summarised as it stands;
    a character vector of names of existing files: data files, each analysed on its own as
    \code{\link{read_choices}} reads it and named by its name, or tidy tables written by the
    command-line tool's \code{analyze --format tidy}, their rows' source the file's name unless
    they have a \code{source} column (not a mix of both kinds).
    Any other object is described by \code{base::summary(object, ...)}.}
  \item{...}{for any other object, the arguments of its \code{base::summary} method (such as
    \code{digits}); refused with a study summary.}
  \item{mode}{\code{"sarp"}, \code{"garp"} (the default: the axiom of the CCEI), \code{"warp"}, or
    \code{"all"}: one row per group and axiom.}
  \item{confidence}{the distance within which two bundles count as the same choice; \code{NULL}
    for 0.}
  \item{measures}{the further measures whose means to add, as \code{\link{analyze}} takes them
    (\code{ccei} and \code{v} are always computed).}
  \item{by}{\code{NULL}, or the name of a column: of a data frame of choices, whose values
    group its rows (each group analysed on its own, in the order the values first appear, the
    value its \code{source}); of a tidy table, by which to group its rows instead of its
    \code{source}. A data file is one group.}
  \item{jobs}{the number of threads; \code{NULL} lets the run choose.}
  \item{v_budget}{the seconds exact V may take per user, as for \code{\link{analyze}}.}
  \item{relation, efficiency}{the relation and the expenditure relation's efficiency, as for
    \code{\link{analyze}}.}
}
\value{
For a study summary, a data frame with the columns \code{source} (character: the group; empty
for a data frame without \code{by}), \code{mode}, (when the table has them) \code{relation} and
\code{symmetric}, \code{subjects} (integer), \code{pass_share} (the share with no violation),
\code{e_mean}, \code{e_median}, \code{ccei_mean}, \code{ccei_median},
\code{ccei_share_above_0_9} (strictly above), \code{v_mean}, then \code{<measure>_mean} for each
further numeric measure (not its proven bounds, not a text). A median is the middle value, or
the mean of the two middle ones; a mean is over the group's subjects that have a value, and
\code{NA} when none has one; for a measure reported beside a proven lower bound (exact V) the
mean is \code{NA} unless every subject's value was proven. For any other object, what
\code{base::summary} returns.
}
\details{
The arguments \code{measures}, \code{confidence}, \code{relation} and \code{efficiency} are
refused with a tidy table, which holds the measures it was made with; \code{by} is refused with
data files. A data frame is taken as choice data when it has the five columns or its names are
those of prices and quantities, and as a tidy table when it has \code{user_id}, \code{mode},
\code{e} and \code{violations}; a character vector only when every element names an existing
file, so \code{summary(letters)} stays base R's.
}
\references{
Varian, H. R. (1982). The nonparametric approach to demand analysis. \emph{Econometrica} 50(4), 945--973.

Afriat, S. N. (1967). The construction of utility functions from expenditure data. \emph{International Economic Review} 8(1), 67--77.

Afriat, S. N. (1972). Efficiency estimation of production functions. \emph{International Economic Review} 13(3), 568--598.

Houtman, M. and Maks, J. A. H. (1985). Determining all maximal data subsets consistent with revealed preference. \emph{Kwantitatieve Methoden} 19, 89--104. (Exact V is the Houtman--Maks index.)

Echenique, F., Lee, S. and Shum, M. (2011). The money pump as a measure of revealed preference violations. \emph{Journal of Political Economy} 119(6), 1201--1223.
}
\seealso{\code{\link{analyze}}, \code{\link{read_choices}}, \code{\link[base]{summary}}}
\examples{
summary(three_users)
summary(three_users, mode = "all", jobs = 1)
summary(analyze(three_users, mode = "garp", measures = c("ccei", "v")))
two <- rbind(cbind(three_users, group = "a"), cbind(three_users, group = "b"))
summary(two, by = "group", measures = "mpi")
summary(1:10) # base R's summary
}
