#include "ui/CRecoverDlg.h"

#include "core/NumberText.h"
#include "ui/CDialogUnits.h"
#include "ui/CRecoverPlotWnd.h"
#include "ui/CReportModel.h"
#include "ui/RecoverIds.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace varnexa::ui {

namespace {

// The sets list is a report whose two columns are left-aligned.
class CSetsListModel : public CReportModel
{
public:
    using CReportModel::CReportModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return CReportModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return CReportModel::headerData(section, orientation, role);
    }
};

std::string f_set_text(double d)
{
    return "  " + f_format_g(d) + "  ";
}

} // namespace

void f_run_recover_dialog(QWidget* pParent,
                          CPlatform& platform,
                          const std::vector<Selection>& vSel,
                          AnalyzerMode iMode,
                          double dConfidence)
{
    CRecoverDlg dialog(platform, vSel, iMode, dConfidence, pParent);
    dialog.exec();
}

CRecoverDlg::CRecoverDlg(CPlatform& platform,
                         const std::vector<Selection>& vSel,
                         AnalyzerMode iMode,
                         double dConfidence,
                         QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , fields(this)
{
    setObjectName(VARNEXA_OBJECT_NAME(IDD_RECOVER));
    setWindowTitle(QStringLiteral("Recover"));
    f_create_controls(platform, vSel, iMode, dConfidence);

    fields.f_check(pShowSelections, &bShowSelections);
    fields.f_double_range(pHold, &dHold, 0.0, 100.0);
    fields.f_double_range(pPass, &dPass, 0.0, 100.0);
    fields.f_check(pRwBorders, &bRwBorders);
    fields.f_check(pRpFrontier, &bRpFrontier);
    fields.f_double(pMaxHold, &dMaxHold);
    fields.f_double(pMaxPass, &dMaxPass);
    fields.f_update_data(false);

    pPlot->f_init_view();
    pPlot->f_activate();
}

CRecoverDlg::~CRecoverDlg() = default;

void CRecoverDlg::f_create_controls(CPlatform& platform,
                                    const std::vector<Selection>& vSel,
                                    AnalyzerMode iMode,
                                    double dConfidence)
{
    CDialogLayout layout(font());
    auto f_place = [&](QWidget* w, int x, int y, int cx, int cy) { layout.f_add(w, x, y, cx, cy); };
    auto f_place_text = [&](QWidget* w, int x, int y, int cx, int cy) { layout.f_add(w, x, y, cx, cy, true); };
    // No button is a default one, not even the focused one in Qt's sense: the dialog's own
    // Enter handling presses the focused button and otherwise reads the fields.
    auto f_button = [&](const QString& sName, const QString& sText, int x, int y, int cx, int cy) {
        return layout.f_add_button(this, sName, sText, false, x, y, cx, cy);
    };
    auto f_check_box = [&](const QString& sName, const QString& sText, int x, int y, int cx, int cy) {
        auto* p = new QCheckBox(sText, this);
        p->setObjectName(sName);
        f_place_text(p, x, y, cx, cy);
        return p;
    };
    auto f_edit = [&](const QString& sName, int x, int y, int cx, int cy) {
        auto* p = new QLineEdit(this);
        p->setObjectName(sName);
        f_place(p, x, y, cx, cy);
        return p;
    };
    auto f_label = [&](const QString& sText, int x, int y, int cx, int cy) {
        auto* p = new QLabel(sText, this);
        f_place_text(p, x, y, cx, cy);
        return p;
    };

    // Controls in tab order. The plot covers the client area of the bordered static control
    // that the template puts in its place.
    auto* pPlotFrame = new QFrame(this);
    pPlotFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    pPlotFrame->setLineWidth(1);
    f_place(pPlotFrame, 7, 7, 462, 420);
    pPlot = new CRecoverPlotWnd(platform, vSel, iMode, dConfidence, this);

    pShowSelections = f_check_box(VARNEXA_OBJECT_NAME(IDC_SHOW_SELECTIONS), QStringLiteral("Show Selections"), 505, 20,
                                  69, 10);
    connect(pShowSelections, &QCheckBox::clicked, this, &CRecoverDlg::f_on_show_selections);
    pHold = f_edit(VARNEXA_OBJECT_NAME(IDC_HOLD), 539, 100, 35, 14);
    f_label(QStringLiteral("Hold:"), 505, 103, 18, 8);
    pPass = f_edit(VARNEXA_OBJECT_NAME(IDC_PASS), 539, 116, 35, 14);
    f_label(QStringLiteral("Pass:"), 505, 119, 18, 8);
    QPushButton* pRecover = f_button(VARNEXA_OBJECT_NAME(IDC_RECOVER), QStringLiteral("Recover"), 505, 137, 69, 14);
    connect(pRecover, &QPushButton::clicked, this, &CRecoverDlg::f_on_recover);
    pRwBorders = f_check_box(VARNEXA_OBJECT_NAME(IDC_RW_BORDERS), QStringLiteral("RW sets Borders"), 505, 33, 69, 10);
    connect(pRwBorders, &QCheckBox::clicked, this, &CRecoverDlg::f_on_rw_borders);
    pRpFrontier = f_check_box(VARNEXA_OBJECT_NAME(IDC_RP_FRONTIER), QStringLiteral("RP Frontier"), 505, 46, 51, 10);
    connect(pRpFrontier, &QCheckBox::clicked, this, &CRecoverDlg::f_on_rp_frontier);
    QPushButton* pClear = f_button(VARNEXA_OBJECT_NAME(IDC_CLEAR), QStringLiteral("Clear"), 505, 66, 69, 14);
    connect(pClear, &QPushButton::clicked, this, &CRecoverDlg::f_on_clear);

    pSetsModel = new CSetsListModel({{QStringLiteral("Max Hold"), 62}, {QStringLiteral("Max Pass"), 80}},
                                    [this](size_t row, int col) {
                                        const auto& [dRowHold, dRowPass] = vSetRows[row];
                                        return f_set_text(col == 0 ? dRowHold : dRowPass);
                                    },
                                    this);
    pSetsList = f_make_report_view(this, pSetsModel, false);
    pSetsList->setObjectName(VARNEXA_OBJECT_NAME(IDC_SETS_LIST));
    f_place(pSetsList, 480, 176, 94, 152);

    pMaxHold = f_edit(VARNEXA_OBJECT_NAME(IDC_MAX_HOLD), 481, 343, 40, 14);
    pMaxPass = f_edit(VARNEXA_OBJECT_NAME(IDC_MAX_PASS), 533, 343, 40, 14);
    f_label(QStringLiteral("Max Hold:"), 481, 332, 33, 8);
    f_label(QStringLiteral("Max Pass:"), 533, 332, 34, 8);
    QPushButton* pAdd = f_button(VARNEXA_OBJECT_NAME(IDC_ADD_SET), QStringLiteral("Add Set"), 481, 359, 93, 14);
    connect(pAdd, &QPushButton::clicked, this, &CRecoverDlg::f_on_add_set);
    QPushButton* pDelete =
        f_button(VARNEXA_OBJECT_NAME(IDC_DELETE_SET), QStringLiteral("Delete selected Set"), 481, 380, 93, 14);
    connect(pDelete, &QPushButton::clicked, this, &CRecoverDlg::f_on_delete_set);
    QPushButton* pDeleteAll =
        f_button(VARNEXA_OBJECT_NAME(IDC_DELETE_ALL_SETS), QStringLiteral("Delete all Sets"), 481, 397, 93, 14);
    connect(pDeleteAll, &QPushButton::clicked, this, &CRecoverDlg::f_on_delete_all_sets);

    const CDialogUnits units = layout.f_apply();
    pPlot->setGeometry(pPlotFrame->geometry().adjusted(1, 1, -1, -1));
    setFixedSize(units.f_size(581, 434));
    f_set_column_widths(pSetsList, units);

    QWidget* vOrder[] = {pPlot,      pShowSelections, pHold,    pPass,    pRecover, pRwBorders, pRpFrontier,
                         pClear,     pSetsList,       pMaxHold, pMaxPass, pAdd,     pDelete,    pDeleteAll};
    for (size_t k = 0; k + 1 < std::size(vOrder); ++k) {
        setTabOrder(vOrder[k], vOrder[k + 1]);
    }
}

void CRecoverDlg::f_redraw()
{
    pPlot->f_render();
    pPlot->update();
}

void CRecoverDlg::f_on_show_selections()
{
    if (fields.f_update_data(true)) {
        pPlot->f_set_show_selections(bShowSelections);
    }
}

void CRecoverDlg::f_on_rw_borders()
{
    if (fields.f_update_data(true)) {
        pPlot->f_set_rw_borders(bRwBorders);
    }
}

void CRecoverDlg::f_on_rp_frontier()
{
    if (fields.f_update_data(true)) {
        pPlot->f_set_rp_frontier(bRpFrontier);
    }
}

void CRecoverDlg::f_on_recover()
{
    if (!fields.f_update_data(true)) {
        return;
    }
    CWaitCursorGuard wait;
    if (pPlot->f_model().f_recover_at(dPass, dHold)) {
        f_redraw();
    }
}

void CRecoverDlg::f_on_clear()
{
    pPlot->f_model().f_clear_recovery();
    f_redraw();
}

void CRecoverDlg::f_on_add_set()
{
    if (!fields.f_update_data(true)) {
        return;
    }
    {
        // One analysis per piece of the new line: seconds on a large subject.
        CWaitCursorGuard wait;
        pPlot->f_model().f_add_set(dMaxHold, dMaxPass);
        f_redraw();
    }
    f_refresh_sets_list();
}

void CRecoverDlg::f_on_delete_set()
{
    const QModelIndexList vIndexes = pSetsList->selectionModel()->selectedRows();
    std::vector<size_t> vRows;
    for (const QModelIndex& index : vIndexes) {
        vRows.push_back(static_cast<size_t>(index.row()));
    }
    std::sort(vRows.begin(), vRows.end());
    {
        CWaitCursorGuard wait;
        // The sets of the selected rows themselves, by position, in ascending row order; each
        // deletion moves the last set into the gap, so vAt follows which listed row sits where.
        RecoveryModel& model = pPlot->f_model();
        std::vector<size_t> vAt(model.f_get_sets().size());
        std::iota(vAt.begin(), vAt.end(), size_t{0});
        for (const size_t row : vRows) {
            const auto it = std::find(vAt.begin(), vAt.end(), row);
            if (it == vAt.end()) {
                continue;
            }
            const auto iPos = static_cast<size_t>(it - vAt.begin());
            model.f_delete_set_at(iPos);
            vAt[iPos] = vAt.back();
            vAt.pop_back();
        }
        f_redraw();
    }
    f_refresh_sets_list();
}

void CRecoverDlg::f_on_delete_all_sets()
{
    pPlot->f_model().f_delete_all_sets();
    f_redraw();
    f_refresh_sets_list();
}

void CRecoverDlg::f_refresh_sets_list()
{
    pSetsModel->f_set_row_count(0);
    vSetRows = pPlot->f_model().f_get_set_limits();
    pSetsModel->f_set_row_count(vSetRows.size());
}

void CRecoverDlg::f_on_recover_picked()
{
    const auto [x, y] = pPlot->f_model().f_get_test_point();
    dHold = y;
    dPass = x;
    pHold->setText(QString::fromStdString(f_format_g(y)));
    pPass->setText(QString::fromStdString(f_format_g(x)));
    emit recoverPicked();
}

void CRecoverDlg::f_on_ok()
{
    if (fields.f_update_data(true)) {
        accept();
    }
}

bool CRecoverDlg::event(QEvent* pEvent)
{
    if (pEvent->type() == static_cast<QEvent::Type>(WM_RECOVER_PICKED)) {
        f_on_recover_picked();
        return true;
    }
    return QDialog::event(pEvent);
}

void CRecoverDlg::keyPressEvent(QKeyEvent* pEvent)
{
    const bool bEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
    const bool bPlain = (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (bEnter && bPlain) {
        // As on Windows: Enter presses the focused push button; anywhere else it is OK.
        if (auto* pButton = qobject_cast<QPushButton*>(focusWidget()); pButton && pButton->isEnabled()) {
            pButton->click();
        } else {
            f_on_ok();
        }
        pEvent->accept();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

} // namespace varnexa::ui
