\name{varnexa-package}
\alias{varnexa-package}
\alias{varnexa}
\docType{package}
\title{Revealed-preference tests of budget-experiment choices}
\description{
Tests the choices of budget experiments and consumer panels, over two goods or any number of
goods, against WARP, SARP and GARP on the same engine as the command-line tool and the desktop
program, so that every number is the same double in each.
\code{\link{read_choices}} reads a text file or a workbook, \code{\link{analyze}} gives the tidy
table, \code{\link{summary}} the table papers print per treatment, \code{\link{details}} one
user's account and \code{\link{recover}} the Recover view's state;
\code{\link{power}}, \code{\link{baseline}} and \code{\link{compare}} set the results against
random choosers on the study's own budgets. Released under the MIT licence; \code{citation("varnexa")}
says how to cite it.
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

Bronars, S. G. (1987). The power of nonparametric tests of preference maximization. \emph{Econometrica} 55(3), 693--698.

Selten, R. (1991). Properly defined measures of predictive success. \emph{Mathematical Social Sciences} 21(2), 153--167.

Beatty, T. K. M. and Crawford, I. A. (2011). How demanding is the revealed preference approach to demand? \emph{American Economic Review} 101(6), 2782--2795.

Choi, S., Fisman, R., Gale, D. and Kariv, S. (2007). Consistency and heterogeneity of individual behavior under uncertainty. \emph{American Economic Review} 97(5), 1921--1938.

Zame, W. R., Tungodden, B., S\enc{ø}{o}rensen, E. \enc{Ø}{O}., Kariv, S. and Cappelen, A. W. Linking social and personal preferences: theory and experiment. The test of one preference across two domains by mixing their choices; replication data \doi{10.7910/DVN/LUF59R}.
}
\examples{
analyze(three_users)
}
