\name{three_users}
\alias{three_users}
\docType{data}
\title{Three users' choices}
\description{
The choices of three users with six budgets each, as \code{\link{read_choices}} reads them from
\file{three-users.txt} (installed in the package's \file{extdata} folder, with the same data as
an xlsx workbook).
}
\usage{three_users}
\format{A data frame of 18 rows: \code{user_id} (character), \code{hold}, \code{pass},
\code{max_hold}, \code{max_pass}.}
\references{
Choi, S., Fisman, R., Gale, D. and Kariv, S. (2007). Consistency and heterogeneity of individual behavior under uncertainty. \emph{American Economic Review} 97(5), 1921--1938.
}
\examples{
analyze(three_users, mode = "all")
}
