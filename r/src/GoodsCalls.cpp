// The general form's header rules and refusals for the package's R side, so that a data frame's
// column names are read as the command-line tool reads a header.
#include "core/PriceQuantityScanner.h"

#include <Rcpp.h>

#include <string>
#include <string_view>
#include <vector>

// [[Rcpp::export(.vx_goods_count)]]
int f_r_goods_count(std::vector<std::string> vNames)
{
    // 0: not names of prices and quantities; a refused header stops with the tool's message.
    const varnexa::GoodsHeader header =
        varnexa::f_read_goods_names(std::vector<std::string_view>(vNames.begin(), vNames.end()));
    if (!header.bGoods) {
        return 0;
    }
    if (!header.sError.empty()) {
        Rcpp::stop(header.sError);
    }
    return static_cast<int>(header.layout.iGoods);
}

// [[Rcpp::export(.vx_two_goods_refusal)]]
std::string f_r_two_goods_refusal(std::string sWhat, int iGoods)
{
    return varnexa::f_two_goods_refusal(sWhat, static_cast<size_t>(iGoods));
}
