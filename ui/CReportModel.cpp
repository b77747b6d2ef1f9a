#include "ui/CReportModel.h"

#include "ui/CDialogUnits.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace varnexa::ui {

CReportModel::CReportModel(std::vector<ReportColumn> vCols, CellFn fn, QObject* pParent)
    : QAbstractTableModel(pParent)
    , vColumns(std::move(vCols))
    , fnCell(std::move(fn))
{
}

int CReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(iRows);
}

int CReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(vColumns.size());
}

QVariant CReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return f_cell_text(index.row(), index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignCenter);
    }
    return {};
}

QVariant CReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(vColumns.size())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return vColumns[static_cast<size_t>(section)].sHeading;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignCenter);
    }
    return {};
}

void CReportModel::f_set_columns(std::vector<ReportColumn> vNewColumns)
{
    beginResetModel();
    vColumns = std::move(vNewColumns);
    iRows = 0;
    endResetModel();
}

void CReportModel::f_set_row_count(size_t iNewRows)
{
    if (iNewRows == iRows) {
        return;
    }
    if (iNewRows < iRows) {
        beginResetModel();
        iRows = iNewRows;
        endResetModel();
        return;
    }
    beginInsertRows({}, static_cast<int>(iRows), static_cast<int>(iNewRows) - 1);
    iRows = iNewRows;
    endInsertRows();
}

QString CReportModel::f_cell_text(int row, int column) const
{
    if (row < 0 || static_cast<size_t>(row) >= iRows || column < 0 || column >= static_cast<int>(vColumns.size())) {
        return {};
    }
    return QString::fromStdString(fnCell(static_cast<size_t>(row), column));
}

QTableView* f_make_report_view(QWidget* pParent, CReportModel* pModel, bool bAlwaysShowSelection)
{
    auto* pView = new QTableView(pParent);
    pView->setModel(pModel);
    pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    pView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pView->setShowGrid(false);
    pView->setWordWrap(false);
    pView->verticalHeader()->hide();
    pView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pView->verticalHeader()->setDefaultSectionSize(pView->fontMetrics().height() + 4);
    pView->horizontalHeader()->setHighlightSections(false);
    pView->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    pView->horizontalHeader()->setStretchLastSection(false);
    // Tab moves to the next control, not to the next cell: each list is one stop.
    pView->setTabKeyNavigation(false);
    if (!bAlwaysShowSelection) {
        // A report list without "selection always shown" greys its selection out of focus.
        QPalette palette = pView->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Window));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Inactive, QPalette::Text));
        pView->setPalette(palette);
    }
    return pView;
}

void f_set_column_widths(QTableView* pView, const CDialogUnits& units)
{
    const auto& vColumns = static_cast<const CReportModel*>(pView->model())->f_columns();
    for (size_t c = 0; c < vColumns.size(); ++c) {
        pView->setColumnWidth(static_cast<int>(c), units.f_column_width(vColumns[c].iWidth));
    }
}

void f_set_column_widths(QTableView* pView, const CDialogUnits& units, const std::vector<QString>& vWidest)
{
    f_set_column_widths(pView, units);
    const QFontMetrics metrics(pView->font());
    const QFontMetrics header(pView->horizontalHeader()->font());
    // The cell draws its text inside a focus frame margin on each side, besides the header margin.
    const int iMargin = 2 * pView->style()->pixelMetric(QStyle::PM_HeaderMargin)
        + 2 * (pView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    const auto& vColumns = static_cast<const CReportModel*>(pView->model())->f_columns();
    for (size_t c = 0; c < vColumns.size() && c < vWidest.size(); ++c) {
        const int iNeeded =
            std::max(metrics.horizontalAdvance(vWidest[c]), header.horizontalAdvance(vColumns[c].sHeading)) + iMargin;
        const int iColumn = static_cast<int>(c);
        // The header's own size hint counts the style's padding around the heading.
        const int iHeading = pView->horizontalHeader()->sectionSizeHint(iColumn);
        pView->setColumnWidth(iColumn, std::max({pView->columnWidth(iColumn), iNeeded, iHeading}));
    }
}

} // namespace varnexa::ui
