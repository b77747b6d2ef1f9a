// The .ods reader: orcus's OpenDocument filter feeding import interfaces that keep only
// columns A to E of every sheet, and which sheet is active.
#include "workbook/ReaderParts.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/import_interface_view.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace varnexa::reader {

namespace {

namespace ss = orcus::spreadsheet;

class SharedStrings : public ss::iface::import_shared_strings
{
public:
    std::vector<std::string> vStrings;
    size_t append(std::string_view s) override
    {
        vStrings.emplace_back(s);
        return vStrings.size() - 1;
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { sSegments += s; }
    size_t commit_segments() override
    {
        vStrings.push_back(std::move(sSegments));
        sSegments.clear();
        return vStrings.size() - 1;
    }

private:
    std::string sSegments;
};

struct SheetCells
{
    // Texts, or a shared string's index until the strings are all known.
    struct Cell
    {
        std::string sText;
        int64_t iShared = -1;
    };
    std::map<int, std::array<Cell, 5>> mapRows;

    Cell* f_cell(ss::row_t row, ss::col_t col)
    {
        if (row < 0 || row >= kMaxRows || col < 0 || col >= 5) {
            return nullptr;
        }
        return &mapRows[row][static_cast<size_t>(col)];
    }
};

class Formula : public ss::iface::import_formula
{
public:
    explicit Formula(SheetCells& cells)
        : sheet(cells)
    {
    }
    void set_position(ss::row_t r, ss::col_t c) override
    {
        row = r;
        col = c;
        sText.clear();
        iShared = -1;
    }
    void set_formula(ss::formula_grammar_t, std::string_view formula) override { sText = formula; }
    void set_shared_formula_index(size_t index) override { iShared = static_cast<int64_t>(index); }
    void set_result_string(std::string_view) override {}
    void set_result_value(double) override {}
    void set_result_bool(bool) override {}
    void set_result_empty() override {}
    void commit() override
    {
        if (iShared >= 0) {
            shared.f_resolve(static_cast<long long>(iShared), sText);
        }
        if (SheetCells::Cell* pCell = sheet.f_cell(row, col)) {
            std::string_view s = sText;
            if (s.substr(0, 3) == "of:") {
                s.remove_prefix(3);
            }
            pCell->sText.assign(s.substr(0, 1) == "=" ? 0 : 1, '=');
            pCell->sText.append(s);
            pCell->iShared = -1;
        }
    }

private:
    SheetCells& sheet;
    ss::row_t row = 0;
    ss::col_t col = 0;
    std::string sText;
    int64_t iShared = -1;
    SharedFormulas shared;
};

class SheetView : public ss::iface::import_sheet_view
{
public:
    SheetView(int iSheet, int& iActiveSheet)
        : iIndex(iSheet)
        , iActive(iActiveSheet)
    {
    }
    void set_sheet_active() override { iActive = iIndex; }
    void set_split_pane(double, double, const ss::address_t&, ss::sheet_pane_t) override {}
    void set_frozen_pane(ss::col_t, ss::row_t, const ss::address_t&, ss::sheet_pane_t) override {}
    void set_selected_range(ss::sheet_pane_t, ss::range_t) override {}

private:
    int iIndex;
    int& iActive;
};

class Sheet : public ss::iface::import_sheet
{
public:
    Sheet(int iSheet, int& iActiveSheet)
        : view(iSheet, iActiveSheet)
        , formula(cells)
    {
    }
    SheetCells cells;

    ss::iface::import_sheet_view* get_sheet_view() override { return &view; }
    ss::iface::import_formula* get_formula() override { return &formula; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { f_set(row, col, std::string(s)); }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        if (SheetCells::Cell* pCell = cells.f_cell(row, col)) {
            pCell->sText.clear();
            pCell->iShared = sindex;
        }
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        f_set(row, col, f_general_number_text(value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override { f_set(row, col, value ? "TRUE" : "FALSE"); }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02.0f", year, month, day, hour, minute, second);
        f_set(row, col, buf);
    }
    void set_format(ss::row_t, ss::col_t, size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    // A row the file repeats down: every copy is a row of the sheet, so its cells are copied.
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t range_size) override
    {
        const SheetCells::Cell* pSource = cells.f_cell(row, col);
        if (!pSource || range_size <= 0) {
            return;
        }
        const SheetCells::Cell source = *pSource;
        const ss::row_t iLast = std::min<ss::row_t>(row + std::min<ss::row_t>(range_size, kMaxRows), kMaxRows - 1);
        for (ss::row_t r = row + 1; r <= iLast; ++r) {
            *cells.f_cell(r, col) = source;
        }
    }
    ss::range_size_t get_sheet_size() const override { return {kMaxRows, 16384}; }

private:
    void f_set(ss::row_t row, ss::col_t col, std::string s)
    {
        if (SheetCells::Cell* pCell = cells.f_cell(row, col)) {
            pCell->sText = std::move(s);
            pCell->iShared = -1;
        }
    }
    SheetView view;
    Formula formula;
};

// Collects the texts of columns A to E of every sheet as orcus delivers the cells, and which
// sheet is the active one.
class Factory : public ss::iface::import_factory
{
public:
    std::vector<std::unique_ptr<Sheet>> vSheets;
    SharedStrings strings;
    int iActive = 0;

    ss::iface::import_shared_strings* get_shared_strings() override { return &strings; }
    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override
    {
        vSheets.push_back(std::make_unique<Sheet>(static_cast<int>(vSheets.size()), iActive));
        vNames.emplace_back(name);
        (void)index;
        return vSheets.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override
    {
        for (size_t k = 0; k < vNames.size(); ++k) {
            if (vNames[k] == name) {
                return vSheets[k].get();
            }
        }
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < vSheets.size() ? vSheets[static_cast<size_t>(index)].get()
                                                                        : nullptr;
    }
    void finalize() override {}

    FileCellSource::RowMap f_active_rows()
    {
        FileCellSource::RowMap rows;
        if (vSheets.empty()) {
            return rows;
        }
        const size_t iSheet = static_cast<size_t>(iActive) < vSheets.size() ? static_cast<size_t>(iActive) : 0;
        for (auto& [row, cells] : vSheets[iSheet]->cells.mapRows) {
            auto& out = rows[row];
            for (size_t c = 0; c < 5; ++c) {
                const SheetCells::Cell& cell = cells[c];
                if (cell.iShared >= 0) {
                    if (static_cast<size_t>(cell.iShared) < strings.vStrings.size()) {
                        out[c] = strings.vStrings[static_cast<size_t>(cell.iShared)];
                    }
                } else {
                    out[c] = cell.sText;
                }
            }
        }
        return rows;
    }

private:
    std::vector<std::string> vNames;
};

} // namespace

FileCellSource::RowMap f_read_ods(const std::string& sPath)
{
    Factory factory;
    orcus::orcus_ods reader(&factory);
    reader.read_file(sPath);
    return factory.f_active_rows();
}

} // namespace varnexa::reader
