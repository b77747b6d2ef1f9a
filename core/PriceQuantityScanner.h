// The scanner of the general form: per line a user id, K prices and K quantities, after a header
// that names the columns or in the order id, p1..pK, x1..xK when the number of goods is given.
#pragma once

#include "core/UserTable.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

// Fields are separated by runs of tabs, commas, semicolons, blanks and carriage returns, as in
// the five-column form; a line of separators only is skipped.
std::vector<std::string_view> f_split_fields(std::string_view sLine);

// Whether a first line is a header: it has a field after the first and none of those fields is
// a number ("p1" and "hold" are names, "1e5" and "-2" numbers). Both forms skip such a line.
bool f_is_header_line(std::string_view sLine);
// The same of a line already split into fields (a workbook's cells).
bool f_is_header_fields(const std::vector<std::string_view>& vFields);

// Where the goods sit among a line's fields: vPriceAt[g] and vQuantityAt[g] are the 0-based
// fields of good g's price and quantity (field 0 is the id).
struct GoodsLayout
{
    size_t iGoods = 0;
    std::vector<std::string> vNames; // the goods' names: "1".."K", or what follows price_
    std::vector<size_t> vPriceAt, vQuantityAt;

    // Id, K prices, K quantities: the layout of headerless rows.
    static GoodsLayout f_in_order(size_t K);
};

// What a header says of the general form.
struct GoodsHeader
{
    bool bGoods = false; // it names prices and quantities (or tries to)
    std::string sError;  // when bGoods: why its columns cannot be read, naming them; empty when they can
    GoodsLayout layout;
};

// Reads a header line. Names compare without regard to case, and a name in double quotes (R's
// write.csv: "p1") as the name inside them; the first field is the id whatever
// its name. The others are all p<n> and x<n> (the same numbers n on both sides, goods in ascending
// n) or all price_<good> and quantity_<good> (the same goods on both sides, goods in the order of
// their price columns). A header with neither both a price name and a quantity name nor two names
// of either kind is not of the general form (bGoods false: "id,h1,p1,m1,m2" is a five-column
// header); one with them ("id,q1,q2,x1,x2" too) and also another name, both kinds, a name twice, a price without
// its quantity or the reverse, or more than kMaxGoods goods is refused in sError.
GoodsHeader f_read_goods_header(std::string_view sLine);
// The same of a header already split into fields (a workbook's first row, one field per cell).
GoodsHeader f_read_goods_header(const std::vector<std::string_view>& vFields);

// The same rules over names already apart (a data frame's column names, which may hold blanks):
// vNames[0] is the id, the others as the fields of a header line. Whether a name is a number is
// not asked: names that are not prices and quantities make bGoods false or are refused.
GoodsHeader f_read_goods_names(const std::vector<std::string_view>& vNames);

// Reads rows of the general form held as columns of numbers (a data frame's), with the scanner's
// checks in its order: the fields of a row left to right, then the bundle's cost.
class GoodsRowReader
{
public:
    explicit GoodsRowReader(const GoodsLayout& layout);

    // Row i (0-based; line i + 1 in the messages) of the columns, vColumns[f - 1] holding field
    // f's values as the layout places the fields: its K prices and K quantities into pPrices and
    // pQuantities. A missing value (NaN) is "Not a number in line %d, column %d", an infinite one
    // "Number out of range in line %d, column %d", the others as the scanner words them. Empty
    // when the row is read.
    std::string f_read(const std::vector<const double*>& vColumns, size_t i, double* pPrices,
                       double* pQuantities) const;

private:
    size_t iGoods = 0;
    std::vector<size_t> vFieldGood; // field f's good (f from 1; entry 0 unused)
    std::vector<char> vIsPrice;
};

// Whether a text is of the general form: its first line is a header of prices and quantities
// (readable or not: a refused one is reported by the scan).
bool f_text_is_goods(std::string_view sText);

struct GoodsScanOutcome
{
    bool bError = false;
    int iLine = 0;               // 1-based line of the error
    int iColumn = 0;             // 1-based field of the error, 0 when the line as a whole is at fault
    std::string sMessage;        // names the line and the column
    bool bHeaderSkipped = false; // line 1 was a header
    size_t iGoods = 0;
};

// Scans a general-form text into the table (not cleared first; it takes the form's K). With
// iGoods 0 the first line must be a header of prices and quantities; with iGoods K the rows are
// id, K prices, K quantities, and a first line that is a header is skipped (its layout taken when
// it names K goods, refused when it names another number). A row stops the scan, with the rows
// before it kept, when: a field is not a number ("Not a number in line %d, column %d"), a number is
// too large for a double ("Number out of range in line %d, column %d"), a price is zero or
// negative ("Price not positive in line %d, column %d"), a quantity is negative ("Negative
// quantity in line %d, column %d"), the bundle costs nothing or more than the largest double
// ("Bundle of zero cost in line %d", "Bundle cost out of range in line %d"), or it has another
// number of fields than 1 + 2K ("Too few fields in line %d: %d of %d", "Too many fields in line %d:
// %d of %d"). The id is the first field as written, or f_user_id_text of it when it is a number,
// as in the five-column form. A last line without a line feed is a row like any other. A text of
// a few MB or more is scanned in pieces on up to iThreads threads (0: as many as this process may
// run on) with the same rows and outcome; iPieceBytes sets the pieces' size (0: from the text's).
GoodsScanOutcome f_scan_goods_into(std::string_view sText, size_t iGoods, UserTable& table, unsigned iThreads = 0,
                                   size_t iPieceBytes = 0);

// Why what works on budget lines of two goods (sWhat: the Recover view, the power commands)
// cannot take data of K goods: "%s needs two goods; this data has %d".
std::string f_two_goods_refusal(const std::string& sWhat, size_t K);
// f_two_goods_refusal("Recover", K).
std::string f_recover_goods_refusal(size_t K);

// "Too many goods: %d (at most %d)" for a K above kMaxGoods, else empty.
std::string f_goods_count_refusal(size_t K);

// The cells of data-list row n (0-based) of the general form: "No" (n + 1), "User", then the
// prices and the quantities of observation t of the user.
std::vector<std::string> f_goods_row_texts(long long n, const std::string& userId, const GoodsChoices& goods, size_t t);

// The data list's column titles of the general form: "No", "User", "Price <good>"...,
// "Quantity <good>"... with the goods numbered from 1.
std::vector<std::string> f_goods_column_titles(size_t K);

} // namespace varnexa
