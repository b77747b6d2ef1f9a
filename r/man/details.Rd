\name{details}
\alias{details}
\title{The account of one user's test}
\description{
The details text of one user, as \code{varnexa-cli analyze --details} writes it into the user's
file: the relation, the violations and the measures.
}
\usage{
details(df, user, mode = "sarp", confidence = 0, relation = NULL, efficiency = NULL)
}
\arguments{
  \item{df}{a data frame of choices, as for \code{\link{analyze}}.}
  \item{user}{the user id, as the tidy table writes it (a number is written as the text files'
    numeric ids are).}
  \item{mode}{\code{"sarp"}, \code{"garp"} or \code{"warp"}.}
  \item{confidence}{the distance within which two bundles count as the same choice.}
  \item{relation}{\code{NULL} or \code{"line"}: the program's own relation (a bundle on or below
    a budget line; GARP a cycle of strict steps), the default for the five columns;
    \code{"expenditure"}: the published one (\eqn{p_j x_i \le e\,p_j x_j}, strictly when \eqn{<};
    GARP a cycle of weak steps with one strict step; violations counted as the R package revpref
    counts them; E the CCEI), the only one of prices and quantities.}
  \item{efficiency}{\code{NULL} (1) or e of the expenditure relation, \eqn{0 < e \le 1}; refused
    with \code{"line"}.}
}
\value{One character string; its lines end in \code{"\\r\\n"}, as in the details files.}
\seealso{\code{\link{analyze}}}
\examples{
cat(details(three_users, "2"))
}
