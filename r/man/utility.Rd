\name{utility}
\alias{utility}
\title{Afriat's numbers and the recovered utility}
\description{
Afriat's numbers of each choice of the users whose choices pass GARP in the expenditure
relation, as \code{varnexa-cli utility} prints them: \code{u} and \code{lambda} with
\eqn{U_s \le U_t + \lambda_t p_t \cdot (x_s - x_t)}{U_s <= U_t + lambda_t p_t.(x_s - x_t)} for
every two choices, so that \eqn{u(x) = \min_t U_t + \lambda_t p_t \cdot (x - x_t)}{u(x) = min_t
U_t + lambda_t p_t.(x - x_t)} rationalises them. The top of each user's revealed order has
\code{u} 0, the choices below it less; \code{lambda} is at least \eqn{1 / p_t \cdot x_t}{1 / p_t.x_t}.
}
\usage{
utility(df, user = NULL, at = NULL, drop_v = FALSE)
}
\arguments{
  \item{df}{a data frame of choices, as for \code{\link{analyze}}: the five columns, or prices
    and quantities.}
  \item{user}{one user id only; every user when \code{NULL}.}
  \item{at}{a bundle: \code{c(hold, pass)} for the five columns, the quantities of the goods in
    order for prices and quantities. Adds the column \code{u_at}, the utility there.}
  \item{drop_v}{for a user that fails GARP, drop exact V's choices (the Houtman-Maks set) first
    and give the numbers of the rest; the dropped choices have no row.}
}
\value{
A data frame with the columns \code{user_id}, \code{choice} (the user's row in load order, from
1), \code{u}, \code{lambda} and, with \code{at}, \code{u_at}: one row per choice with numbers,
users in id order. The users without numbers are named in a warning.
}
\references{
Afriat, S. N. (1967). The construction of utility functions from expenditure data.
\emph{International Economic Review} 8(1), 67--77.

Varian, H. R. (1982). The nonparametric approach to demand analysis. \emph{Econometrica} 50(4), 945--973.
}
\seealso{\code{\link{analyze}}, \code{\link{recover}}}
\examples{
numbers <- suppressWarnings(utility(three_users, at = c(40, 30)))
head(numbers)
}
