\name{recover}
\alias{recover}
\title{One user's revealed-preferred and revealed-worse areas}
\description{
The Recover view's state for one user, as \code{varnexa-cli recover} prints it as JSON: the
baseline violations, the areas revealed preferred and revealed worse to the test bundle, and the
hypothetical budget sets with the pieces of their lines consistent with the choices.
}
\usage{
recover(df, user, mode = "sarp", confidence = 0, at = NULL, sets = NULL)
}
\arguments{
  \item{df}{a data frame of choices, as for \code{\link{analyze}}.}
  \item{user}{the user id, as the tidy table writes it.}
  \item{mode}{\code{"sarp"}, \code{"garp"} or \code{"warp"}.}
  \item{confidence}{the distance within which two bundles count as the same choice. The areas
    are those of the budget-line relation, whatever relation \code{analyze} was given: they are
    drawn along the budget lines.}
  \item{at}{test bundles picked in this order: one pair \code{c(pass, hold)}, a list of pairs
    or a two-column matrix.}
  \item{sets}{hypothetical budget sets added in this order: pairs \code{c(max_hold, max_pass)},
    given as for \code{at}.}
}
\value{
A list in the JSON's shape: \code{user}, \code{mode}, \code{confidence},
\code{baselineViolations}, \code{test} (\code{NULL} until a bundle is picked), \code{regions}
(each with \code{kind} and \code{points}) and \code{sets} (each with \code{maxHold},
\code{maxPass} and \code{vertices}).
}
\note{This function masks \code{utils::recover}, the debugger; call that one as
\code{utils::recover}.}
\seealso{\code{\link{analyze}}}
\examples{
state <- recover(three_users, "2", sets = c(100, 100), at = c(30, 40))
state$baselineViolations
length(state$regions)
}
