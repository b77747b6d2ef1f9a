\name{baseline}
\alias{baseline}
\title{The random-chooser baseline of a study's budgets}
\description{
Random data sets of T budgets each, the budgets drawn with replacement from all budgets of the
data, each choice uniform on its line: the distribution of their E and CCEI. The table of the
command-line tool's \code{baseline --format tidy}, the same doubles for the same seed.
}
\usage{
baseline(df, sets, budgets_per_set = NULL, mode = "garp", confidence = 0, seed = 1, jobs = NULL,
         max_memory = NULL)
}
\arguments{
  \item{df}{a data frame of choices, as for \code{\link{analyze}}: its budgets are the pool.}
  \item{sets}{R, the random data sets.}
  \item{budgets_per_set}{T; \code{NULL} for the number each subject faced, when all faced as
    many.}
  \item{mode}{\code{"sarp"}, \code{"garp"} or \code{"warp"}.}
  \item{confidence}{the distance within which two bundles count as the same choice.}
  \item{seed}{the seed of the generator: a whole number from 0 to 2^53.}
  \item{jobs}{the number of threads; \code{NULL} for every usable core.}
  \item{max_memory}{the gigabytes the examinations under way may take together; \code{NULL} for the
    command-line tool's default (4, or half the machine's memory), as its \code{--max-memory}.
    Sets whose examination alone would need more stop the call with a message before anything runs.}
}
\value{
A data frame with the columns \code{measure} (\code{"e"}, \code{"ccei"}), \code{sets}
(integer), \code{mean}, \code{sd} (the sample standard deviation), \code{se} (the standard error
of the mean) and \code{share_above_0_9}.
}
\seealso{\code{\link{power}}, \code{\link{compare}}}
\examples{
baseline(three_users, sets = 200)
}
