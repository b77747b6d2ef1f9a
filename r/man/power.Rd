\name{power}
\alias{power}
\title{Power, predictive success and p-values against random choosers on each subject's own budgets}
\description{
For each subject, R random sets of choices on the very budgets the subject faced: how often
they violate the axiom (Bronars' power), Selten's predictive success, and Monte-Carlo p-values
of the subject's E, CCEI (and exact V) against the random sets. The table of the command-line
tool's \code{power --format tidy}, the same doubles for the same seed and any number of threads.
}
\usage{
power(df, mode = "garp", confidence = 0, draws = 1000, kind = "uniform", mu = NULL,
      measures = character(), seed = 1, jobs = NULL, max_memory = NULL)
}
\arguments{
  \item{df}{a data frame of choices, as for \code{\link{analyze}}.}
  \item{mode}{\code{"sarp"}, \code{"garp"}, \code{"warp"}, or \code{"all"}: every axiom on the
    same random sets, one row per subject and axiom.}
  \item{confidence}{the distance within which two bundles count as the same choice.}
  \item{draws}{R, the random sets per subject.}
  \item{kind}{\code{"uniform"}: each choice uniform on its budget line; \code{"undominated"}: on
    the part of the line holding at least as much of the cheaper good; \code{"mix"}: the
    subject's own choice, replaced by a uniform one with probability \code{mu}.}
  \item{mu}{the share of choices replaced; with \code{kind = "mix"} only, where it is needed.}
  \item{measures}{\code{"v"} adds \code{p_v}, from the exact V of every set (slow).}
  \item{seed}{the seed of the generator: a whole number from 0 to 2^53.}
  \item{jobs}{the number of threads; \code{NULL} for every usable core. The numbers do not depend
    on it.}
  \item{max_memory}{the gigabytes the examinations under way may take together; \code{NULL} for the
    command-line tool's default (4, or half the machine's memory), as its \code{--max-memory}.
    A subject whose own examinations would need more stops the call with a message before anything runs.}
}
\value{
A data frame with the columns \code{user_id}, \code{mode}, \code{confidence}, \code{draws}
(integer), \code{power}, \code{power_se}, \code{predictive_success}, \code{p_e}, \code{p_ccei}
(and \code{p_v}); one row per subject (and mode) in key order.
}
\details{
power is the share of random sets that violate the axiom and \code{power_se} its standard error
\eqn{\sqrt{p(1-p)/R}}; predictive success is pass \eqn{-} (1 \eqn{-} power), pass being 1 when
the subject's own choices pass; a p-value is \eqn{(1 + k)/(1 + R)}, k the random sets whose E
or CCEI is at least the subject's (whose exact V is at most the subject's). The run can be
interrupted (Ctrl+C).
}
\seealso{\code{\link{baseline}}, \code{\link{compare}}, \code{\link{analyze}}}
\examples{
power(three_users, draws = 50)
power(three_users, mode = "all", draws = 20, kind = "mix", mu = 0.2, seed = 7)
}
