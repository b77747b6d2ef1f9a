// The main window: the data list and the results list, the mode and confidence, and the buttons
// that load, analyse and save. It owns the loaded data, the analyzer of the Analyze run and the
// Details window.
#pragma once

#include "analyzer/Analyzer.h"
#include "analyzer/DetailsView.h"
#include "core/ExtraMeasures.h"
#include "core/UserTable.h"
#include "run/AnalyzeRun.h"
#include "ui/CFieldExchange.h"
#include "ui/CReportModel.h"
#include "ui/CWorker.h"

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QDragEnterEvent;
class QDropEvent;
class QRadioButton;
class QTableView;

namespace varnexa::ui {

class CDetailsDlg;
class CPlatform;
class CReportModel;

class CMainDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CMainDlg(CPlatform& platform, QWidget* pParent = nullptr);
    ~CMainDlg() override;

    // Empties the details text (hiding the Details windows), the data list, the table and the
    // results list, whose rows belong to the data; the status fields and the settings stay.
    void ClearLoadedData();

    const UserTable& f_table() const { return table; }
    const std::string& f_details_text() const;
    bool f_running() const { return bRunning; }
    QMenu* f_data_menu() const { return pDataMenu; }
    QMenu* f_measures_menu() const { return pMeasuresMenu; }
    CDetailsDlg* f_details_dialog() const { return pDetails.get(); }
    CDetailsDlg* f_user_details_dialog() const { return pUserDetails.get(); }

signals:
    // After the end of a run has been handled (WM_ANALYZE_DONE), or its cancel.
    void analyzeDone();
    // After "Details of user ID..." has put the account (or why there is none) in its window.
    void userDetailsShown();

public slots:
    void f_on_paste();
    void f_on_import_excel();
    void f_on_analyze();
    void f_on_save_results();
    void f_on_about();
    void f_on_documentation();
    void f_on_details();
    void f_on_recover();
    void f_on_random_stats();

protected:
    void reject() override; // Close, Escape and the close box
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    int iSelectionMark = -1;                    // the results row where the last selection was started
    AnalyzerMode iRunMode = AnalyzerMode::Sarp; // of the run whose rows the results list shows
    double dRunConfidence = 0.0;
    RelationKind runRelation = RelationKind::Line; // the relation of that run, as the data's form allows
    std::string sRunRelationColumn; // "expenditure" when the run was asked for it: the workbook then names it
    // "All V combinations" as the run found it: exact V (every set of dropped choices weighed) in
    // the details and the workbook save.
    ExtraMeasures runExtras;
    ExtraMeasures chosenExtras; // the "Measures..." menu's choice, beside "All V combinations"
    double dRunDegree = 1.0;    // the menu's degree and symmetric versions as the run took them
    bool bRunSymmetric = false;
    std::vector<const ExtraColumn*> vShownExtras; // the results list's columns after its six
    int iSortColumn = -1;
    bool bSortDown = false;
    void f_set_results_columns();
    void f_on_sort(int iColumn);
    void f_copy_results(); // the selected rows with the header, tab-separated
    void f_show_loaded(const QString& sSource);
    std::string f_result_cell(size_t row, int col) const;
    std::unique_ptr<CDetailsDlg> pUserDetails; // the account of one chosen row
    uint64_t iDetailsJob = 0; // the "Details of user ID..." whose account is awaited; earlier ones are dropped
    void f_show_user_details(const std::string& userId);
    void f_show_power(const std::string& userId);
    // Loading replaces the data the results were computed from: unsaved results are cleared only
    // after the user agrees. False when the user keeps them (nothing is loaded).
    bool f_may_clear_results();
    void f_cancel_analyze();
    std::vector<TidyRow> f_tidy_rows() const;
    ExtraRequest f_run_request() const;           // what the run asked of each user beyond the results row
    std::string f_results_csv() const;            // the results list as the comma-separated save writes it
    void f_load_text(const std::string& sText);   // clears, then scans as a paste does
    void f_open_data_file(const QString& sPath);  // a workbook or a text file
    void f_remember_recent(const QString& sPath); // first in File > Open Recent
    void f_fill_recent_menu();
    QMenu* pRecentMenu = nullptr;

    struct DataRow
    {
        std::string userId;
        Selection sel;           // the line form's choice
        size_t iObservation = 0; // in the user's general record, when the data has prices and quantities
    };
    // One results row as numbers; its texts are made when the list shows it or a save writes it.
    struct ResultEntry
    {
        std::string userId;
        UserMeasures measures;
    };
    std::vector<ReportColumn> f_data_columns(size_t iGoods) const; // the line form's for 0
    void f_match_data_columns(); // the data list's columns for the table's form, when they differ
    class DialogSink;

    void f_create_controls();
    void f_set_run_state(bool bRun);
    void f_on_analyze_timer();
    void f_on_analyze_done();
    void f_on_data_list_menu(const QPoint& pos);
    void f_on_results_list_menu(const QPoint& pos);

    CPlatform& platform;

    // Fields exchanged with the controls, in the order of the field table.
    int iModeIndex = 1;             // 0 WARP, 1 SARP, 2 GARP
    QComboBox* pRelation = nullptr; // the entries of kRelationChoices
    double dConfidence = 0.0;
    bool bAllV = true;
    CFieldExchange fields;

    UserTable table;   // read by the worker during a run; loading is disabled until it ends
    Analyzer analyzer; // used only by the worker during a run
    bool bRunning = false;
    std::shared_ptr<const std::string> pDetailsText; // the last user's account, made by the run
    DetailsView detailsView;                         // its view, made on the worker
    std::string sDetailsUser;                        // whose account pDetailsText is
    bool bResultsUnsaved = false;                    // results of a run not yet saved: closing asks first
    QString sLastWorkbook;                           // offered as the initial name of the next import
    std::vector<DataRow> vDataRows;
    std::vector<ResultEntry> vResults;
    std::unique_ptr<CDetailsDlg> pDetails;

    QTableView* pDataList = nullptr;
    QTableView* pResultsList = nullptr;
    CReportModel* pDataModel = nullptr;
    CReportModel* pResultsModel = nullptr;
    std::vector<QRadioButton*> vModeButtons;
    QLineEdit* pConfidence = nullptr;
    QCheckBox* pAllV = nullptr;
    QPushButton* pMeasures = nullptr;
    QMenu* pMeasuresMenu = nullptr;
    QAction* pSymmetric = nullptr; // in the menu: the symmetric versions of the measures asked
    QLineEdit* pDegree = nullptr;  // in the menu: the degree of Varian's indices and the minimum cost index
    QLabel* pLoaded = nullptr;
    QPushButton* pAnalyze = nullptr;
    QPushButton* pPaste = nullptr;
    QPushButton* pImport = nullptr;
    QPushButton* pRecover = nullptr;
    QPushButton* pRandomStats = nullptr;
    QPushButton* pSave = nullptr;
    QProgressBar* pProgress = nullptr;
    QLineEdit* pAnalyzed = nullptr;
    QLineEdit* pNowAnalyzing = nullptr;
    QMenu* pDataMenu = nullptr; // created at the first right click, kept for the program's life
    QAction* pPasteAction = nullptr;
    QTimer timer;

    // Last members: destroyed first, so the workers have ended before anything they use goes.
    CWorker detailsWorker; // "Details of user ID...": the account of one row, off the window's thread
    CWorker worker;
};

} // namespace varnexa::ui
