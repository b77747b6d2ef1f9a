\name{read_choices}
\alias{read_choices}
\title{Read choices from a text file or a workbook}
\description{
Reads a text file (five numbers a line: user id, hold, pass, max hold, max pass) or a workbook
(xlsx, ods, xls: columns A to E of the sheet it opens on) as the command-line tool does. The
workbook's cells are read by the reader program in a process of its own, so that a damaged file
ends the read with a message.
}
\usage{
read_choices(path)
}
\arguments{
  \item{path}{the file's name.}
}
\value{
A data frame with the columns \code{user_id} (character), \code{hold}, \code{pass},
\code{max_hold} and \code{max_pass}, one row per choice: the users in the tool's key order,
each user's rows in the file's order. A text file of prices and quantities of K goods (a
header naming them, as \code{examples/three-goods.csv}) gives its own form instead: \code{user_id}
(character), \code{p1} to \code{pK} and \code{x1} to \code{xK}, users in the tool's key order,
which \code{\link{analyze}} and \code{\link{details}} take as it is.
}
\details{
Errors carry the command-line tool's message, such as \code{"data.txt:3: Negative value in line
3, column 3"}. Rows a workbook leaves unread come as a warning.
}
\references{
Choi, S., Fisman, R., Gale, D. and Kariv, S. (2007). Consistency and heterogeneity of individual behavior under uncertainty. \emph{American Economic Review} 97(5), 1921--1938.

Varian, H. R. (1982). The nonparametric approach to demand analysis. \emph{Econometrica} 50(4), 945--973.
}
\seealso{\code{\link{analyze}}}
\examples{
read_choices(system.file("extdata", "three-users.txt", package = "varnexa"))
read_choices(system.file("extdata", "three-users.xlsx", package = "varnexa"))
}
