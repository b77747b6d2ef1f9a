// "Power of user ID...": one subject's power, predictive success and p-values against random
// choosers on the subject's own budgets, with a histogram of the random sets' E beside the
// subject's own. Computed on the worker threads once the dialog is first shown; Cancel stops it.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/MemoryBudget.h"
#include "core/Selection.h"
#include "power/PowerRun.h"
#include "ui/CWorker.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QBarSet;
class QComboBox;
class QLineEdit;
class QChart;
class QLineSeries;
class QLabel;
class QProgressBar;
class QPushButton;

namespace varnexa::ui {

class CPlatform;

class CPowerDlg : public QDialog
{
    Q_OBJECT
public:
    // The draws of the window: enough for two decimals of the power.
    static constexpr uint64_t kDraws = 1000;

    // budget: what the run's examinations may take together. A user beyond it is named instead of
    // examined, and the threads are as many as fit.
    CPowerDlg(QWidget* pParent, const std::string& userId, const std::vector<Selection>& vSel, AnalyzerMode iMode,
              double dConfidence, RelationKind relation = RelationKind::Line, const MemoryBudget& budget = {});
    ~CPowerDlg() override;

    // The texts shown, for tests and for a copy.
    QString f_result_text() const;
    const std::optional<PowerResult>& f_result() const { return result; }
    bool f_running() const { return bRunning; }
    QChart* f_chart() const { return pChart; }
    // Asks for the file name of "Save CSV..."; without one the button is off.
    void f_set_platform(CPlatform* pPlat);
    // Data of prices and quantities have no budget line: the relation stays the expenditure one,
    // its choice off, sWhy its tip.
    void f_keep_expenditure_relation(const QString& sWhy);
    // The table of the last result as `varnexa-cli power` writes it; empty without a result.
    std::string f_table_text() const;

signals:
    void powerDone(); // the result is shown, or the run was cancelled

protected:
    // The first run starts here, not in the constructor: its notifications then reach a window
    // that is on screen, whatever the caller does between making and showing it.
    void showEvent(QShowEvent* pEvent) override;

private:
    void f_start();
    void f_on_run(); // a new run with the fields' draws, kind, mu, seed and relation
    void f_on_copy();
    void f_on_save();
    void f_set_idle(bool bIdle);
    void f_on_progress(size_t iDone, size_t iAll);
    void f_on_result(std::optional<PowerResult> outcome);
    void f_on_failed(const QString& sText); // the run could not be made: why, in place of the numbers
    void f_on_cancel();
    void f_show_histogram();

    std::string sUser;
    std::vector<Selection> vChoices;
    PowerParams params;
    MemoryBudget budget;
    std::optional<PowerResult> result;
    bool bRunning = false;
    bool bStarted = false; // the first run was started, by the first show
    QLabel* pText = nullptr;
    QProgressBar* pProgress = nullptr;
    QPushButton* pCancel = nullptr;
    QLineEdit* pDraws = nullptr;
    QComboBox* pKind = nullptr;
    QLineEdit* pMu = nullptr;
    QLineEdit* pSeed = nullptr;
    QComboBox* pRelation = nullptr;
    QPushButton* pRun = nullptr;
    QPushButton* pCopy = nullptr;
    QPushButton* pSave = nullptr;
    CPlatform* pPlatform = nullptr;
    QChart* pChart = nullptr;
    QBarSet* pRandom = nullptr;
    QLineSeries* pOwn = nullptr; // the user's E, a line across the bins
    CWorker worker;              // last: stopped before the rest goes
};

} // namespace varnexa::ui
