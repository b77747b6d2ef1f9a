\name{compare}
\alias{compare}
\title{Whether two treatments' choices could come from one preference}
\description{
For each subject found in both data frames, its CCEI under either treatment (\code{t1},
\code{t2}) against the CCEIs of R mixed sets, each budget's choice taken from either treatment
with probability 1/2. The table of the command-line tool's \code{compare --format tidy}, the
same doubles for the same seed.
}
\usage{
compare(a, b, draws = 1000, mu = 0, epsilon = 1e-4, mode = "garp", confidence = 0, seed = 1,
        jobs = NULL, max_memory = NULL)
}
\arguments{
  \item{a, b}{the two treatments' data frames of choices, as for \code{\link{analyze}}. A
    subject's budgets are matched by their limits (\code{max_hold}, \code{max_pass}), in any
    order; subjects or budgets without a match are left out with a warning.}
  \item{draws}{R, the mixed sets per subject.}
  \item{mu}{the share of mixed choices replaced by a uniform one.}
  \item{epsilon}{the margin below \code{t1} and \code{t2} at which the distribution is read.}
  \item{mode}{\code{"sarp"}, \code{"garp"} or \code{"warp"}.}
  \item{confidence}{the distance within which two bundles count as the same choice.}
  \item{seed}{the seed of the generator: a whole number from 0 to 2^53.}
  \item{jobs}{the number of threads; \code{NULL} for every usable core.}
  \item{max_memory}{the gigabytes the examinations under way may take together; \code{NULL} for the
    command-line tool's default (4, or half the machine's memory), as its \code{--max-memory}.
    A subject whose examinations would need more stops the call with a message before anything runs.}
}
\value{
A data frame with the columns \code{user_id}, \code{t1}, \code{t2}, \code{p_min},
\code{p_max} and \code{p}: with F the mixed sets' CCEI distribution, \eqn{p_{min} = (1 -
F(\min(t_1, t_2) - \epsilon))^2}, \eqn{p_{max} = 1 - F(\max(t_1, t_2) - \epsilon)^2},
\eqn{p = \min(1, 2 \min(p_{min}, p_{max}))}.
}
\seealso{\code{\link{power}}, \code{\link{baseline}}}
\examples{
# The same subjects with their choices moved along each line.
other <- three_users
other$pass <- other$max_pass - other$pass
other$hold <- other$max_hold - other$pass * other$max_hold / other$max_pass
compare(three_users, other, draws = 50)
}
