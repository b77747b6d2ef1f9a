#include "ui/CRecoverDlg.h"

#include "core/NumberText.h"
#include "recover/RecoveryModel.h"
#include "ui/CCloseQuestion.h"
#include "ui/CControls.h"
#include "ui/CDialogUnits.h"
#include "ui/CRecoverPlotWnd.h"
#include "ui/CReportModel.h"
#include "ui/CWaitCursor.h"
#include "ui/RecoverIds.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTableView>

#include <algorithm>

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

// Holds the plot as a square (one pixel taller, so that the top label shows) centred in
// whatever room the dialog gives it.
class CSquarePlotFrame : public QWidget
{
public:
    using QWidget::QWidget;
    QWidget* pPlot = nullptr;

    QSize minimumSizeHint() const override { return pPlot ? pPlot->minimumSize() + QSize(0, 1) : QSize(); }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* pEvent) override
    {
        QWidget::resizeEvent(pEvent);
        if (pPlot) {
            const int iSide = std::max(1, std::min(width(), height() - 1));
            pPlot->setGeometry((width() - iSide) / 2, (height() - iSide - 1) / 2, iSide, iSide + 1);
        }
    }
};

std::string f_set_text(double d)
{
    return "  " + f_format_g(d) + "  ";
}

} // namespace

void f_run_recover_dialog(QWidget* pParent, CPlatform& platform, const std::vector<Selection>& vSel, AnalyzerMode iMode,
                          double dConfidence, const QString& sUser)
{
    CRecoverDlg dialog(platform, vSel, iMode, dConfidence, pParent);
    if (!sUser.isEmpty()) {
        dialog.f_set_user(sUser);
    }
    dialog.exec();
}

CRecoverDlg::CRecoverDlg(CPlatform& platform, const std::vector<Selection>& vSel, AnalyzerMode iMode,
                         double dConfidence, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , fields(this)
{
    setObjectName(VARNEXA_OBJECT_NAME(IDD_RECOVER));
    sTitle = QStringLiteral("Recover");
    setWindowTitle(sTitle);
    f_create_controls(platform, vSel, iMode, dConfidence);

    fields.f_check(pShowSelections, &bShowSelections);
    fields.f_double_range(pHold, &dHold, PLOT_MIN, PLOT_MAX);
    fields.f_double_range(pPass, &dPass, PLOT_MIN, PLOT_MAX);
    fields.f_check(pRwBorders, &bRwBorders);
    fields.f_check(pRpFrontier, &bRpFrontier);
    fields.f_double(pMaxHold, &dMaxHold);
    fields.f_double(pMaxPass, &dMaxPass);
    fields.f_update_data(false);

    pPlot->f_init_view();
    pPlot->f_activate();
}

CRecoverDlg::~CRecoverDlg() = default;

void CRecoverDlg::f_set_user(const QString& sUser)
{
    sTitle = QStringLiteral("Recover: user %1").arg(sUser);
    setWindowTitle(sTitle);
    pPlot->f_set_user(sUser);
}

void CRecoverDlg::done(int iResult)
{
    // Every way out (Escape, Enter, the close box) drops the sets: ask once while some are not
    // in a saved plot.
    if (isVisible() && pPlot->f_has_unsaved_sets()
        && !f_ask_to_close(this, QStringLiteral("The budget sets have not been saved in a plot. Close anyway?"))) {
        return;
    }
    QDialog::done(iResult);
}

void CRecoverDlg::f_create_controls(CPlatform& platform, const std::vector<Selection>& vSel, AnalyzerMode iMode,
                                    double dConfidence)
{
    const CDialogUnits units(font());
    // No button is a default one, not even the focused one in Qt's sense: the dialog's own
    // Enter handling presses the focused button and otherwise reads the fields.
    auto f_button = [this](const QString& sName, const QString& sText) {
        return f_make_button(this, sName, sText, false);
    };
    auto f_check_box = [this](const QString& sName, const QString& sText) {
        return f_make_check_box(this, sName, sText);
    };
    auto f_edit = [&](const QString& sName) { return f_make_edit(this, sName, units.f_x(35)); };
    auto f_label = [this](const QString& sText) { return f_make_label(this, sText); };

    // The plot takes all the room the column of controls leaves, as a square.
    auto* pPlotFrame = new CSquarePlotFrame(this);
    pPlotFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pPlot = new CRecoverPlotWnd(platform, vSel, iMode, dConfidence, pPlotFrame);
    pPlot->setMinimumSize(CRecoverPlotWnd::kMinimumSide, CRecoverPlotWnd::kMinimumSide);
    pPlotFrame->pPlot = pPlot;

    pShowSelections = f_check_box(VARNEXA_OBJECT_NAME(IDC_SHOW_SELECTIONS), QStringLiteral("Show Selections"));
    connect(pShowSelections, &QCheckBox::clicked, this, &CRecoverDlg::f_on_show_selections);
    pRwBorders = f_check_box(VARNEXA_OBJECT_NAME(IDC_RW_BORDERS), QStringLiteral("RW sets Borders"));
    connect(pRwBorders, &QCheckBox::clicked, this, &CRecoverDlg::f_on_rw_borders);
    pRpFrontier = f_check_box(VARNEXA_OBJECT_NAME(IDC_RP_FRONTIER), QStringLiteral("RP Frontier"));
    connect(pRpFrontier, &QCheckBox::clicked, this, &CRecoverDlg::f_on_rp_frontier);
    pCurve = f_check_box(VARNEXA_OBJECT_NAME(IDC_INDIFFERENCE_CURVE), QStringLiteral("Indifference curve"));
    pCurve->setToolTip(QStringLiteral("The recovered utility's indifference curve through the test bundle (Afriat's "
                                      "numbers under GARP in the expenditure relation)"));
    connect(pCurve, &QCheckBox::clicked, this, &CRecoverDlg::f_on_indifference_curve);
    QPushButton* pClear = f_button(VARNEXA_OBJECT_NAME(IDC_CLEAR), QStringLiteral("Clear"));
    connect(pClear, &QPushButton::clicked, this, &CRecoverDlg::f_on_clear);

    pHold = f_edit(VARNEXA_OBJECT_NAME(IDC_HOLD));
    pPass = f_edit(VARNEXA_OBJECT_NAME(IDC_PASS));
    QPushButton* pRecover = f_button(VARNEXA_OBJECT_NAME(IDC_RECOVER), QStringLiteral("Recover"));
    connect(pRecover, &QPushButton::clicked, this, &CRecoverDlg::f_on_recover);

    pSetsModel = new CSetsListModel(
        {{QStringLiteral("Max Hold"), 62}, {QStringLiteral("Max Pass"), 80}},
        [this](size_t row, int col) {
            const auto& [dRowHold, dRowPass] = vSetRows[row];
            return f_set_text(col == 0 ? dRowHold : dRowPass);
        },
        this);
    pSetsList = f_make_report_view(this, pSetsModel, false);
    pSetsList->setObjectName(VARNEXA_OBJECT_NAME(IDC_SETS_LIST));
    f_set_column_widths(
        pSetsList, units,
        {QString::fromStdString(f_set_text(0.00203666)), QString::fromStdString(f_set_text(0.00203666))});

    pMaxHold = f_edit(VARNEXA_OBJECT_NAME(IDC_MAX_HOLD));
    pMaxPass = f_edit(VARNEXA_OBJECT_NAME(IDC_MAX_PASS));
    QPushButton* pAdd = f_button(VARNEXA_OBJECT_NAME(IDC_ADD_SET), QStringLiteral("Add Set"));
    connect(pAdd, &QPushButton::clicked, this, &CRecoverDlg::f_on_add_set);
    QPushButton* pDelete = f_button(VARNEXA_OBJECT_NAME(IDC_DELETE_SET), QStringLiteral("Delete selected Set"));
    connect(pDelete, &QPushButton::clicked, this, &CRecoverDlg::f_on_delete_set);
    QPushButton* pDeleteAll = f_button(VARNEXA_OBJECT_NAME(IDC_DELETE_ALL_SETS), QStringLiteral("Delete all Sets"));
    connect(pDeleteAll, &QPushButton::clicked, this, &CRecoverDlg::f_on_delete_all_sets);

    // The column, top to bottom as the template has it: display options, the test bundle, the
    // sets list (which takes the spare height) and what adds and removes sets; pairs share a row
    // so that the column fits a low screen.
    auto* pColumn = new QVBoxLayout;
    pColumn->setSpacing(units.f_y(3));
    pColumn->addWidget(pShowSelections, 0, Qt::AlignLeft);
    pColumn->addWidget(pRwBorders, 0, Qt::AlignLeft);
    pColumn->addWidget(pRpFrontier, 0, Qt::AlignLeft);
    pColumn->addWidget(pCurve, 0, Qt::AlignLeft);
    auto* pBundle = new QGridLayout;
    pBundle->addWidget(f_label(QStringLiteral("Hold:")), 0, 0);
    pBundle->addWidget(pHold, 0, 1);
    pBundle->addWidget(f_label(QStringLiteral("Pass:")), 0, 2);
    pBundle->addWidget(pPass, 0, 3);
    pBundle->addWidget(pRecover, 1, 0, 1, 2);
    pBundle->addWidget(pClear, 1, 2, 1, 2);
    pColumn->addLayout(pBundle);
    const int iListWidth = pSetsList->columnWidth(0) + pSetsList->columnWidth(1) + 2 * pSetsList->frameWidth()
        + pSetsList->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    pSetsList->setMinimumSize(iListWidth,
                              3 * pSetsList->verticalHeader()->defaultSectionSize()
                                  + pSetsList->horizontalHeader()->sizeHint().height() + 2 * pSetsList->frameWidth());
    pColumn->addWidget(pSetsList, 1);
    auto* pLimits = new QGridLayout;
    pLimits->setVerticalSpacing(units.f_y(1));
    pLimits->addWidget(f_label(QStringLiteral("Max Hold:")), 0, 0);
    pLimits->addWidget(f_label(QStringLiteral("Max Pass:")), 0, 1);
    pLimits->addWidget(pMaxHold, 1, 0);
    pLimits->addWidget(pMaxPass, 1, 1);
    pColumn->addLayout(pLimits);
    pColumn->addWidget(pAdd);
    pColumn->addWidget(pDelete);
    pColumn->addWidget(pDeleteAll);

    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(units.f_x(5), units.f_y(5), units.f_x(5), units.f_y(5));
    pLayout->setSpacing(units.f_x(7));
    pLayout->addWidget(pPlotFrame, 1);
    pLayout->addLayout(pColumn);
    setSizeGripEnabled(true);
    f_fit_to_screen(this, units.f_size(581, 434));

    QWidget* vOrder[] = {pPlot,  pShowSelections, pHold,    pPass,    pRecover, pRwBorders, pRpFrontier, pCurve,
                         pClear, pSetsList,       pMaxHold, pMaxPass, pAdd,     pDelete,    pDeleteAll};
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

void CRecoverDlg::f_on_indifference_curve()
{
    pPlot->f_set_indifference_curve(pCurve->isChecked());
    const QString sNote = pPlot->f_curve_note();
    setWindowTitle(sNote.isEmpty() ? sTitle : sTitle + QStringLiteral(" (") + sNote + QStringLiteral(")"));
}

void CRecoverDlg::f_on_recover()
{
    if (!fields.f_update_data(true)) {
        return;
    }
    CWaitCursor wait;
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
        CWaitCursor wait;
        pPlot->f_model().f_add_set(dMaxHold, dMaxPass);
        f_redraw();
    }
    f_refresh_sets_list();
}

void CRecoverDlg::f_on_delete_set()
{
    std::vector<size_t> vRows;
    for (const QModelIndex& index : pSetsList->selectionModel()->selectedRows()) {
        vRows.push_back(static_cast<size_t>(index.row()));
    }
    {
        CWaitCursor wait;
        pPlot->f_model().f_delete_sets_at(std::move(vRows));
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
