#include "core/PriceQuantityScanner.h"

#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/UnitRun.h"
#include "core/UsableCores.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace varnexa {

namespace {

bool f_is_separator(char c)
{
    return c == '\t' || c == ',' || c == ';' || c == ' ' || c == '\r';
}

// The next field of [p, end) from p on, separators before it skipped; an empty view at the end.
std::string_view f_next_field(const char*& p, const char* end)
{
    while (p < end && f_is_separator(*p)) {
        ++p;
    }
    const char* pStart = p;
    while (p < end && !f_is_separator(*p)) {
        ++p;
    }
    return {pStart, static_cast<size_t>(p - pStart)};
}

// Whether the whole field is one number, and which.
bool f_field_number(std::string_view sField, double& dValue)
{
    const char* p = sField.data();
    const char* end = p + sField.size();
    return !sField.empty() && f_scan_decimal(p, end, dValue) == end;
}

// A name as a quoted header writes it (R's write.csv: "p1"), without its quotes.
std::string_view f_unquoted(std::string_view s)
{
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

std::string f_lower(std::string_view s)
{
    std::string sOut(s);
    for (char& c : sOut) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return sOut;
}

std::string f_at(int iLine, int iColumn)
{
    return "line " + f_format_int(iLine) + ", column " + f_format_int(iColumn);
}

// One piece of the text scanned: runs of one user's rows, their values in rows of K, and the
// first error in the piece's own line numbers.
struct GoodsRun
{
    std::string sId;
    GoodsChoices goods;
};

struct GoodsPiece
{
    std::vector<GoodsRun> vRuns;
    int iLines = 0; // line feeds scanned
    GoodsScanOutcome outcome;
};

class PieceScanner
{
public:
    PieceScanner(const GoodsLayout& layoutIn, GoodsPiece& pieceOut)
        : layout(layoutIn)
        , piece(pieceOut)
        , vFieldGood(2 * layoutIn.iGoods + 1, 0)
    {
        // Field f (from 1) holds good vFieldGood[f]'s price when vIsPrice[f], else its quantity.
        vIsPrice.assign(2 * layout.iGoods + 1, 0);
        for (size_t g = 0; g < layout.iGoods; ++g) {
            vFieldGood[layout.vPriceAt[g]] = g;
            vIsPrice[layout.vPriceAt[g]] = 1;
            vFieldGood[layout.vQuantityAt[g]] = g;
        }
        vPrice.resize(layout.iGoods);
        vQuantity.resize(layout.iGoods);
    }

    // Scans [p, end); false at an error, kept in the piece's outcome.
    bool f_scan(const char* p, const char* end)
    {
        while (p < end) {
            const char* pEol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* pLineEnd = pEol ? pEol : end;
            if (!f_line(p, pLineEnd, piece.iLines + 1)) {
                return false;
            }
            if (pEol) {
                ++piece.iLines;
            }
            p = pEol ? pEol + 1 : end;
        }
        return true;
    }

private:
    const GoodsLayout& layout;
    GoodsPiece& piece;
    std::vector<size_t> vFieldGood;
    std::vector<char> vIsPrice;
    std::vector<double> vPrice, vQuantity;
    std::string sLastIdField; // the id as written in the previous row, and its text
    std::string sLastId;

    bool f_fail(int iLine, int iColumn, std::string sMessage)
    {
        piece.outcome.bError = true;
        piece.outcome.iLine = iLine;
        piece.outcome.iColumn = iColumn;
        piece.outcome.sMessage = std::move(sMessage);
        return false;
    }

    bool f_line(const char* p, const char* end, int iLine)
    {
        const size_t iFields = 2 * layout.iGoods + 1;
        const std::string_view sIdField = f_next_field(p, end);
        if (sIdField.empty()) {
            return true; // a blank line
        }
        size_t f = 1;
        for (;; ++f) {
            const std::string_view sField = f_next_field(p, end);
            if (sField.empty()) {
                break;
            }
            const int iColumn = static_cast<int>(f + 1);
            if (f >= iFields) {
                size_t iAll = f + 1;
                while (!f_next_field(p, end).empty()) {
                    ++iAll;
                }
                return f_fail(iLine, iColumn,
                              "Too many fields in line " + f_format_int(iLine) + ": "
                                  + f_format_int(static_cast<long long>(iAll)) + " of "
                                  + f_format_int(static_cast<long long>(iFields)));
            }
            double d = 0.0;
            if (!f_field_number(sField, d)) {
                return f_fail(iLine, iColumn, "Not a number in " + f_at(iLine, iColumn));
            }
            if (!std::isfinite(d)) {
                return f_fail(iLine, iColumn, "Number out of range in " + f_at(iLine, iColumn));
            }
            const size_t g = vFieldGood[f];
            if (vIsPrice[f]) {
                if (!(d > 0.0)) {
                    return f_fail(iLine, iColumn, "Price not positive in " + f_at(iLine, iColumn));
                }
                vPrice[g] = d;
            } else {
                if (d < 0.0) {
                    return f_fail(iLine, iColumn, "Negative quantity in " + f_at(iLine, iColumn));
                }
                vQuantity[g] = d + 0.0; // -0 reads as 0
            }
        }
        if (f < iFields) {
            return f_fail(iLine, 0,
                          "Too few fields in line " + f_format_int(iLine) + ": "
                              + f_format_int(static_cast<long long>(f)) + " of "
                              + f_format_int(static_cast<long long>(iFields)));
        }
        double dCost = 0.0;
        for (size_t g = 0; g < layout.iGoods; ++g) {
            dCost += vPrice[g] * vQuantity[g];
        }
        if (dCost == 0.0) {
            return f_fail(iLine, 0, "Bundle of zero cost in line " + f_format_int(iLine));
        }
        if (!std::isfinite(dCost)) {
            return f_fail(iLine, 0, "Bundle cost out of range in line " + f_format_int(iLine));
        }
        if (sIdField != sLastIdField || piece.vRuns.empty()) {
            double dId = 0.0;
            std::string sId;
            if (f_field_number(sIdField, dId)) {
                if (!std::isfinite(dId)) {
                    return f_fail(iLine, 1, "Number out of range in " + f_at(iLine, 1));
                }
                sId = f_user_id_text(sIdField, dId);
            } else {
                sId = std::string(sIdField);
            }
            sLastIdField.assign(sIdField);
            if (piece.vRuns.empty() || sId != sLastId) {
                // Users mostly have as many rows as the one before: room for that many at once.
                const size_t iRoom = piece.vRuns.empty() ? 16 : piece.vRuns.back().goods.f_count();
                piece.vRuns.push_back({sId, GoodsChoices{layout.iGoods, {}, {}}});
                GoodsRun& run = piece.vRuns.back();
                run.goods.vPrices.reserve(iRoom * layout.iGoods);
                run.goods.vQuantities.reserve(iRoom * layout.iGoods);
            }
            sLastId = std::move(sId);
        }
        GoodsRun& run = piece.vRuns.back();
        run.goods.vPrices.insert(run.goods.vPrices.end(), vPrice.begin(), vPrice.end());
        run.goods.vQuantities.insert(run.goods.vQuantities.end(), vQuantity.begin(), vQuantity.end());
        return true;
    }
};

} // namespace

std::vector<std::string_view> f_split_fields(std::string_view sLine)
{
    std::vector<std::string_view> vFields;
    const char* p = sLine.data();
    const char* end = p + sLine.size();
    for (std::string_view s = f_next_field(p, end); !s.empty(); s = f_next_field(p, end)) {
        vFields.push_back(s);
    }
    return vFields;
}

bool f_is_header_line(std::string_view sLine)
{
    return f_is_header_fields(f_split_fields(sLine));
}

bool f_is_header_fields(const std::vector<std::string_view>& vFields)
{
    if (vFields.size() < 2) {
        return false;
    }
    double d = 0.0;
    return std::none_of(vFields.begin() + 1, vFields.end(), [&](std::string_view s) { return f_field_number(s, d); });
}

GoodsLayout GoodsLayout::f_in_order(size_t K)
{
    GoodsLayout layout;
    layout.iGoods = K;
    for (size_t g = 0; g < K; ++g) {
        layout.vNames.push_back(f_format_int(static_cast<long long>(g + 1)));
        layout.vPriceAt.push_back(1 + g);
        layout.vQuantityAt.push_back(1 + K + g);
    }
    return layout;
}

GoodsHeader f_read_goods_header(std::string_view sLine)
{
    return f_read_goods_header(f_split_fields(sLine));
}

GoodsHeader f_read_goods_header(const std::vector<std::string_view>& vFields)
{
    if (!f_is_header_fields(vFields)) {
        return {};
    }
    return f_read_goods_names(vFields);
}

GoodsHeader f_read_goods_names(const std::vector<std::string_view>& vFields)
{
    GoodsHeader header;
    // Each field after the id: 'p' or 'x' numbered, 'P' or 'X' named, '?' neither.
    struct Column
    {
        char cKind = '?';
        std::string sGood;
    };
    std::vector<Column> vColumns(vFields.size());
    auto f_numbered = [](std::string_view s) {
        return s.size() > 1 && std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    bool bPrice = false, bQuantity = false;
    size_t iNamed = 0; // names of prices or quantities
    for (size_t f = 1; f < vFields.size(); ++f) {
        const std::string s = f_lower(f_unquoted(vFields[f]));
        Column& column = vColumns[f];
        if ((s[0] == 'p' || s[0] == 'x') && f_numbered(s)) {
            // p01 and p1 are the same good
            const size_t iFirst = std::min(s.find_first_not_of('0', 1), s.size() - 1);
            column = {s[0], s.substr(iFirst)};
        } else if (s.rfind("price_", 0) == 0 && s.size() > 6) {
            column = {'P', s.substr(6)};
        } else if (s.rfind("quantity_", 0) == 0 && s.size() > 9) {
            column = {'X', s.substr(9)};
        }
        bPrice = bPrice || column.cKind == 'p' || column.cKind == 'P';
        bQuantity = bQuantity || column.cKind == 'x' || column.cKind == 'X';
        iNamed += column.cKind != '?' ? 1 : 0;
    }
    // Two names of prices or quantities mean prices and quantities, even without the other kind
    // ("id,q1,q2,x1,x2"): refused with the names expected, never read as the five columns. One
    // such name among others ("id,h1,p1,m1,m2") is a five-column header.
    if ((!bPrice || !bQuantity) && iNamed < 2) {
        return header;
    }
    header.bGoods = true;
    auto f_name = [&](size_t f) {
        return "column " + f_format_int(static_cast<long long>(f + 1)) + " (" + std::string(vFields[f]) + ")";
    };
    auto f_refuse = [&](std::string sWhy) {
        header.sError = "Header not read: " + std::move(sWhy);
        return header;
    };
    const bool bNumbered = [&] {
        for (size_t f = 1; f < vFields.size(); ++f) {
            if (vColumns[f].cKind != '?') {
                return vColumns[f].cKind == 'p' || vColumns[f].cKind == 'x';
            }
        }
        return true;
    }();
    std::map<std::string, size_t> mapPrice, mapQuantity; // good -> field
    std::vector<std::string> vOrder;                     // goods by their price columns
    for (size_t f = 1; f < vFields.size(); ++f) {
        const Column& column = vColumns[f];
        if (column.cKind == '?') {
            return f_refuse(
                f_name(f)
                + " is neither a price nor a quantity (p1..pK and x1..xK, or price_<good> and quantity_<good>)");
        }
        const bool bThisNumbered = column.cKind == 'p' || column.cKind == 'x';
        if (bThisNumbered != bNumbered) {
            return f_refuse(f_name(f) + " mixes price_/quantity_ names with p1..pK/x1..xK names");
        }
        const bool bIsPrice = column.cKind == 'p' || column.cKind == 'P';
        auto& mapSide = bIsPrice ? mapPrice : mapQuantity;
        if (auto it = mapSide.find(column.sGood); it != mapSide.end()) {
            return f_refuse(f_name(f) + " names the same " + (bIsPrice ? "price" : "quantity") + " as "
                            + f_name(it->second));
        }
        mapSide.emplace(column.sGood, f);
        if (bIsPrice) {
            vOrder.push_back(column.sGood);
        }
    }
    for (const auto& [sGood, f] : mapPrice) {
        if (!mapQuantity.count(sGood)) {
            return f_refuse(f_name(f) + " has no quantity column (" + (bNumbered ? "x" + sGood : "quantity_" + sGood)
                            + ")");
        }
    }
    for (const auto& [sGood, f] : mapQuantity) {
        if (!mapPrice.count(sGood)) {
            return f_refuse(f_name(f) + " has no price column (" + (bNumbered ? "p" + sGood : "price_" + sGood) + ")");
        }
    }
    if (std::string sRefusal = f_goods_count_refusal(vOrder.size()); !sRefusal.empty()) {
        return f_refuse(sRefusal);
    }
    if (bNumbered) {
        std::sort(vOrder.begin(), vOrder.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
    }
    GoodsLayout& layout = header.layout;
    layout.iGoods = vOrder.size();
    for (const std::string& sGood : vOrder) {
        layout.vNames.push_back(sGood);
        layout.vPriceAt.push_back(mapPrice[sGood]);
        layout.vQuantityAt.push_back(mapQuantity[sGood]);
    }
    return header;
}

GoodsRowReader::GoodsRowReader(const GoodsLayout& layout)
    : iGoods(layout.iGoods)
    , vFieldGood(2 * layout.iGoods + 1, 0)
    , vIsPrice(2 * layout.iGoods + 1, 0)
{
    for (size_t g = 0; g < iGoods; ++g) {
        vFieldGood[layout.vPriceAt[g]] = g;
        vIsPrice[layout.vPriceAt[g]] = 1;
        vFieldGood[layout.vQuantityAt[g]] = g;
    }
}

std::string GoodsRowReader::f_read(const std::vector<const double*>& vColumns, size_t i, double* pPrices,
                                   double* pQuantities) const
{
    const int iLine = static_cast<int>(std::min<size_t>(i + 1, static_cast<size_t>(std::numeric_limits<int>::max())));
    for (size_t f = 1; f <= 2 * iGoods; ++f) {
        const double d = vColumns[f - 1][i];
        const int iColumn = static_cast<int>(f + 1);
        if (std::isnan(d)) {
            return "Not a number in " + f_at(iLine, iColumn);
        }
        if (!std::isfinite(d)) {
            return "Number out of range in " + f_at(iLine, iColumn);
        }
        const size_t g = vFieldGood[f];
        if (vIsPrice[f]) {
            if (!(d > 0.0)) {
                return "Price not positive in " + f_at(iLine, iColumn);
            }
            pPrices[g] = d;
        } else {
            if (d < 0.0) {
                return "Negative quantity in " + f_at(iLine, iColumn);
            }
            pQuantities[g] = d + 0.0; // -0 reads as 0
        }
    }
    double dCost = 0.0;
    for (size_t g = 0; g < iGoods; ++g) {
        dCost += pPrices[g] * pQuantities[g];
    }
    if (dCost == 0.0) {
        return "Bundle of zero cost in line " + f_format_int(iLine);
    }
    if (!std::isfinite(dCost)) {
        return "Bundle cost out of range in line " + f_format_int(iLine);
    }
    return {};
}

bool f_text_is_goods(std::string_view sText)
{
    const size_t lf = sText.find('\n');
    return f_read_goods_header(sText.substr(0, lf)).bGoods;
}

std::string f_two_goods_refusal(const std::string& sWhat, size_t K)
{
    return sWhat + " needs two goods; this data has " + f_format_int(static_cast<long long>(K));
}

std::string f_recover_goods_refusal(size_t K)
{
    return f_two_goods_refusal("Recover", K);
}

std::string f_goods_count_refusal(size_t K)
{
    if (K <= kMaxGoods) {
        return {};
    }
    return "Too many goods: " + f_format_int(static_cast<long long>(K)) + " (at most "
        + f_format_int(static_cast<long long>(kMaxGoods)) + ")";
}

GoodsScanOutcome f_scan_goods_into(std::string_view sText, size_t iGoods, UserTable& table, unsigned iThreads,
                                   size_t iPieceBytes)
{
    GoodsScanOutcome outcome;
    auto f_fail_header = [&](std::string sMessage) {
        outcome.bError = true;
        outcome.iLine = 1;
        outcome.sMessage = std::move(sMessage);
        return outcome;
    };
    if (std::string sRefusal = f_goods_count_refusal(iGoods); !sRefusal.empty()) {
        return f_fail_header(sRefusal);
    }
    const size_t lf = sText.find('\n');
    const std::string_view sFirst = sText.substr(0, lf);
    GoodsLayout layout = GoodsLayout::f_in_order(iGoods);
    if (f_is_header_line(sFirst)) {
        outcome.bHeaderSkipped = true;
        GoodsHeader header = f_read_goods_header(sFirst);
        if (header.bGoods && !header.sError.empty()) {
            return f_fail_header(header.sError + " in line 1");
        }
        if (header.bGoods && iGoods != 0 && header.layout.iGoods != iGoods) {
            return f_fail_header("Header not read: it names "
                                 + f_format_int(static_cast<long long>(header.layout.iGoods)) + " goods, --goods "
                                 + f_format_int(static_cast<long long>(iGoods)) + " in line 1");
        }
        if (header.bGoods) {
            layout = std::move(header.layout);
        }
        sText = lf == std::string_view::npos ? std::string_view() : sText.substr(lf + 1);
    }
    if (layout.iGoods == 0) {
        return f_fail_header("No header of prices and quantities in line 1 (id, p1..pK, x1..xK)");
    }
    outcome.iGoods = layout.iGoods;
    table.f_set_good_names(layout.vNames);
    const int iLineBase = outcome.bHeaderSkipped ? 1 : 0;
    if (iThreads == 0) {
        iThreads = f_usable_cores();
    }
    if (iPieceBytes == 0) {
        iPieceBytes = sText.size() < kParallelScanBytes || iThreads <= 1
            ? sText.size() + 1
            : std::max<size_t>(size_t{1} << 20, sText.size() / (4 * iThreads));
    }
    const std::vector<std::string_view> vPieces = f_split_at_line_feeds(sText, iPieceBytes);
    std::vector<GoodsPiece> vScanned(vPieces.size());
    f_run_units(vPieces.size(), iThreads, {}, [&](size_t k) {
        PieceScanner scanner(layout, vScanned[k]);
        scanner.f_scan(vPieces[k].data(), vPieces[k].data() + vPieces[k].size());
    });
    auto itHint = table.f_end();
    int iLinesBefore = iLineBase;
    for (GoodsPiece& piece : vScanned) {
        for (GoodsRun& run : piece.vRuns) {
            itHint = table.f_append_goods_made(itHint, run.sId, std::move(run.goods));
        }
        if (piece.outcome.bError) {
            const int iLocal = piece.outcome.iLine;
            outcome.bError = true;
            outcome.iLine = iLocal + iLinesBefore;
            outcome.iColumn = piece.outcome.iColumn;
            // The piece numbered its own lines: the message gets the text's.
            const std::string sLocal = "line " + f_format_int(iLocal);
            std::string sMessage = piece.outcome.sMessage;
            if (const size_t at = sMessage.find(sLocal); at != std::string::npos) {
                sMessage.replace(at, sLocal.size(), "line " + f_format_int(outcome.iLine));
            }
            outcome.sMessage = std::move(sMessage);
            break;
        }
        iLinesBefore += piece.iLines;
        piece = GoodsPiece{};
    }
    return outcome;
}

std::vector<std::string> f_goods_row_texts(long long n, const std::string& userId, const GoodsChoices& goods, size_t t)
{
    std::vector<std::string> vTexts;
    vTexts.reserve(2 + 2 * goods.iGoods);
    vTexts.push_back(f_format_int(n + 1));
    vTexts.push_back(userId);
    for (size_t g = 0; g < goods.iGoods; ++g) {
        vTexts.push_back(f_format_g(goods.f_prices(t)[g]));
    }
    for (size_t g = 0; g < goods.iGoods; ++g) {
        vTexts.push_back(f_format_g(goods.f_quantities(t)[g]));
    }
    return vTexts;
}

std::vector<std::string> f_goods_column_titles(size_t K)
{
    std::vector<std::string> vTitles{"No", "User"};
    for (size_t g = 0; g < K; ++g) {
        vTitles.push_back("Price " + f_format_int(static_cast<long long>(g + 1)));
    }
    for (size_t g = 0; g < K; ++g) {
        vTitles.push_back("Quantity " + f_format_int(static_cast<long long>(g + 1)));
    }
    return vTitles;
}

} // namespace varnexa
