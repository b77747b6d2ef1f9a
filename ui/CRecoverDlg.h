// The Recover dialog: one user's choices on the plot, the test bundle's amounts, the plot's
// display options and the list of hypothetical budget sets. Everything it shows comes from the
// plot's model; nothing survives its closing.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "core/Selection.h"
#include "ui/CFieldExchange.h"

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace varnexa::ui {

class CPlatform;
class CRecoverPlotWnd;
class CReportModel;

// The Recover hand-off: runs the dialog modally over vSel, which the caller keeps alive and
// unchanged until it returns.
void f_run_recover_dialog(QWidget* pParent, CPlatform& platform, const std::vector<Selection>& vSel, AnalyzerMode iMode,
                          double dConfidence, const QString& sUser = {});

class CRecoverDlg : public QDialog
{
    Q_OBJECT
public:
    // Initialises completely: fields written, the plot rendered, baseline taken, plot active.
    CRecoverDlg(CPlatform& platform, const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence,
                QWidget* pParent = nullptr);
    CRecoverDlg(CPlatform&, std::vector<Selection>&&, AnalyzerMode, double, QWidget* = nullptr) = delete;
    ~CRecoverDlg() override;

    CRecoverPlotWnd* f_plot() const { return pPlot; }
    // Names the user in the title and in the plot's saved figures.
    void f_set_user(const QString& sUser);
    void done(int iResult) override;

    // Refills the sets list from the model: "  %g  " of each limit.
    void f_refresh_sets_list();

signals:
    // After a WM_RECOVER_PICKED from the plot has been handled.
    void recoverPicked();

public slots:
    void f_on_show_selections();
    void f_on_rw_borders();
    void f_on_rp_frontier();
    // Not a field of the exchange: the curve follows the box, whatever the fields hold.
    void f_on_indifference_curve();
    void f_on_recover();
    void f_on_clear();
    void f_on_add_set();
    void f_on_delete_set();
    void f_on_delete_all_sets();

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void f_create_controls(CPlatform& platform, const std::vector<Selection>& vSel, AnalyzerMode iMode,
                           double dConfidence);
    void f_on_recover_picked();
    // Enter where no button takes it: read the fields, and close when they read.
    void f_on_ok();
    void f_redraw();

    // Fields exchanged with the controls, in the order of the field table.
    bool bShowSelections = true;
    double dHold = 0.0;
    double dPass = 0.0;
    bool bRwBorders = false;
    bool bRpFrontier = false;
    double dMaxHold = 0.0;
    double dMaxPass = 0.0;
    CFieldExchange fields;

    std::vector<std::pair<double, double>> vSetRows; // the limits the sets list shows, in its order

    CRecoverPlotWnd* pPlot = nullptr;
    QTableView* pSetsList = nullptr;
    CReportModel* pSetsModel = nullptr;
    QCheckBox* pShowSelections = nullptr;
    QCheckBox* pRwBorders = nullptr;
    QCheckBox* pRpFrontier = nullptr;
    QCheckBox* pCurve = nullptr;
    QString sTitle; // the window's title without the curve's note
    QLineEdit* pHold = nullptr;
    QLineEdit* pPass = nullptr;
    QLineEdit* pMaxHold = nullptr;
    QLineEdit* pMaxPass = nullptr;
};

} // namespace varnexa::ui
