#include "ui/CMainDlg.h"

#include "core/FileSave.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/OptionRules.h"
#include "core/PriceQuantityScanner.h"
#include "core/ProgramPlace.h"
#include "core/ResultsFile.h"
#include "core/ResultsWorkbook.h"
#include "load/WindowLoading.h"
#include "recover/RecoveryModel.h"
#include "ui/CAboutDlg.h"
#include "ui/CCloseQuestion.h"
#include "ui/CControls.h"
#include "ui/CDetailsDlg.h"
#include "ui/CDialogUnits.h"
#include "ui/CPlatform.h"
#include "ui/CPowerDlg.h"
#include "ui/CRandomStatsDlg.h"
#include "ui/CRecoverDlg.h"
#include "ui/CRelationChoice.h"
#include "ui/CReportModel.h"
#include "ui/CWaitCursor.h"
#include "ui/ResourceIds.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QUrl>
#include <QWidgetAction>

#include <algorithm>
#include <new>
#include <tuple>

namespace varnexa::ui {

namespace {

// The first entry lists every format the window reads; the others are the workbook filters as
// they always were.
const char* const kWorkbookFilter =
    "All Readable Files (*.xlsx;*.xlsm;*.ods;*.xls;*.csv;*.tsv;*.txt)|*.xlsx; *.xlsm; *.ods; *.xls; *.csv; *.tsv; "
    "*.txt|Worksheet Files (*.xls;*.xlsx)|*.xls; *.xlsx|Data Files (*.xlc;*.xls;*.xlsx)|*.xlc; *.xls; *.xlsx|All "
    "Files (*.*)|*.*||";

const char* const kSaveFilter = "Comma Separated Values (*.csv)|*.csv|Excel Workbook (*.xlsx)|*.xlsx|Text Files "
                                "(*.txt)|*.txt|All Files (*.*)|*.*|Tidy CSV (*.csv)|*.csv||";
// The type of the tidy table with every measure of the run, as `analyze --format tidy` writes it.
const char* const kTidyFilter = "Tidy CSV (*.csv)";

} // namespace

// Carries the run's progress from the worker to the window, in order, as posted notifications.
class CMainDlg::DialogSink : public AnalyzeSink
{
public:
    explicit DialogSink(CMainDlg& dialog)
        : dlg(dialog)
    {
    }

    void f_run_started() override
    {
        dlg.worker.f_post([d = &dlg] {
            d->pDetailsText.reset();
            d->detailsView = {};
            if (d->pDetails) {
                d->pDetails->hide();
            }
            d->vResults.clear();
            d->pResultsModel->f_set_row_count(0);
            d->iSelectionMark = -1;
        });
    }

    void f_user_started(const std::string& sNowAnalyzing) override
    {
        dlg.worker.f_post([d = &dlg, s = QString::fromStdString(sNowAnalyzing)] { d->pNowAnalyzing->setText(s); });
    }

    void f_user_done(const UserResult& result, const std::string& sAnalyzed) override
    {
        // The row's texts are not carried: the list makes them from the measures when it shows them.
        // Only the last user's account is made; its view is made here, off the window's thread.
        std::shared_ptr<const std::string> pDetails;
        DetailsView view;
        if (!result.sDetails.empty()) {
            pDetails = std::make_shared<const std::string>(result.sDetails);
            view = f_details_view(*pDetails);
        }
        dlg.worker.f_post([d = &dlg, entry = ResultEntry{result.row[COL_USER], result.measures},
                           pDetails = std::move(pDetails), view = std::move(view),
                           s = QString::fromStdString(sAnalyzed)] {
            d->pDetailsText = pDetails;
            d->detailsView = view;
            d->vResults.push_back(entry);
            d->pResultsModel->f_set_row_count(d->vResults.size());
            d->pAnalyzed->setText(s);
        });
    }

    // A user too large for memory: say so and go on with the others.
    void f_user_failed(const std::string& userId, const std::string& sMessage) override
    {
        dlg.worker.f_post(
            [d = &dlg, s = QString::fromStdString("User " + userId + ": " + sMessage)] { f_message_box(d, s); });
    }

    void f_run_done(const std::string& sDone) override
    {
        dlg.worker.f_post([d = &dlg, s = QString::fromStdString(sDone)] {
            d->pAnalyzed->setText(s);
            d->pNowAnalyzing->clear();
        });
    }

private:
    CMainDlg& dlg;
};

CMainDlg::CMainDlg(CPlatform& plat, QWidget* pParent)
    : QDialog(pParent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMinimizeButtonHint)
    , platform(plat)
    , fields(this)
    , detailsWorker(this)
    , worker(this)
{
    setObjectName(VARNEXA_OBJECT_NAME(IDD_MAIN));
    setWindowTitle(QStringLiteral("Varnexa"));
    setWindowIcon(QApplication::windowIcon());
    setAcceptDrops(true);
    f_create_controls();

    fields.f_radio(vModeButtons, &iModeIndex);
    fields.f_distance(pConfidence, &dConfidence);
    fields.f_check(pAllV, &bAllV);
    fields.f_update_data(false);

    timer.setObjectName(VARNEXA_OBJECT_NAME(IDT_ANALYZE_PROGRESS));
    timer.setInterval(500);
    connect(&timer, &QTimer::timeout, this, &CMainDlg::f_on_analyze_timer);
    pDataList->setFocus();
}

CMainDlg::~CMainDlg()
{
    worker.f_stop_and_wait();
    detailsWorker.f_stop_and_wait();
}

const std::string& CMainDlg::f_details_text() const
{
    static const std::string sNone;
    return pDetailsText ? *pDetailsText : sNone;
}

void CMainDlg::f_create_controls()
{
    auto* pMenuBar = new QMenuBar(this);
    // The File menu's commands are the buttons', with the keys a desktop program has.
    QMenu* pFile = pMenuBar->addMenu(QStringLiteral("&File"));
    pFile->setObjectName(QStringLiteral("FileMenu"));
    auto f_file_action = [this, pFile](const QString& sText, const QString& sName, QKeySequence key, auto fnSlot) {
        QAction* pAction = pFile->addAction(sText);
        pAction->setObjectName(sName);
        pAction->setShortcut(key);
        pAction->setShortcutContext(Qt::WindowShortcut);
        addAction(pAction);
        connect(pAction, &QAction::triggered, this, fnSlot);
        return pAction;
    };
    f_file_action(QStringLiteral("&Open..."), QStringLiteral("IDM_OPEN"), QKeySequence::Open,
                  &CMainDlg::f_on_import_excel);
    pRecentMenu = pFile->addMenu(QStringLiteral("Open &Recent"));
    pRecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    connect(pRecentMenu, &QMenu::aboutToShow, this, &CMainDlg::f_fill_recent_menu);
    f_file_action(QStringLiteral("&Save Results..."), QStringLiteral("IDM_SAVE_RESULTS"), QKeySequence::Save,
                  &CMainDlg::f_on_save_results);
    pFile->addSeparator();
    f_file_action(QStringLiteral("&Quit"), QStringLiteral("IDM_QUIT"), QKeySequence::Quit, &CMainDlg::reject);
    QMenu* pHelp = pMenuBar->addMenu(QStringLiteral("&Help"));
    QAction* pDocs = pHelp->addAction(QStringLiteral("&Documentation"));
    pDocs->setObjectName(QStringLiteral("IDM_DOCUMENTATION"));
    connect(pDocs, &QAction::triggered, this, &CMainDlg::f_on_documentation);
    QAction* pAbout = pHelp->addAction(QStringLiteral("&About Varnexa..."));
    pAbout->setObjectName(VARNEXA_OBJECT_NAME(IDM_ABOUTBOX));
    pAbout->setShortcut(QKeySequence::HelpContents);
    pAbout->setShortcutContext(Qt::WindowShortcut);
    addAction(pAbout);
    connect(pAbout, &QAction::triggered, this, &CMainDlg::f_on_about);
    const CDialogUnits units(font());
    // Enter presses the focused button; elsewhere it presses the default one (Analyze).
    auto f_button = [this](const QString& sName, const QString& sText) {
        return f_make_button(this, sName, sText, true);
    };

    // Controls in tab order.
    pDataModel = new CReportModel(
        f_data_columns(0),
        [this](size_t row, int col) {
            const DataRow& r = vDataRows[row];
            if (const GoodsChoices* pGoods = table.f_find_goods(r.userId)) {
                return f_goods_row_texts(static_cast<long long>(row), r.userId, *pGoods,
                                         r.iObservation)[static_cast<size_t>(col)];
            }
            return f_data_row_texts(static_cast<long long>(row), r.userId, r.sel)[static_cast<size_t>(col)];
        },
        this);
    pDataList = f_make_report_view(this, pDataModel, false);
    pDataList->setObjectName(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
    pDataList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pDataList, &QWidget::customContextMenuRequested, this, &CMainDlg::f_on_data_list_menu);
    // The keyboard's ways to the same commands: Ctrl+V pastes, Shift+F10 opens the menu (the
    // Menu key does so through the context-menu request).
    auto* pPasteKey = new QShortcut(QKeySequence::Paste, pDataList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(pPasteKey, &QShortcut::activated, this, &CMainDlg::f_on_paste);
    auto* pDataMenuKey =
        new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), pDataList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(pDataMenuKey, &QShortcut::activated, this,
            [this] { f_on_data_list_menu(pDataList->viewport()->rect().center()); });

    auto* pModeGroup = new QGroupBox(QStringLiteral("Mode"), this);
    auto* pModeLayout = new QGridLayout(pModeGroup);
    auto* pRadios = new QButtonGroup(this);
    const std::pair<QString, const char*> modes[] = {{VARNEXA_OBJECT_NAME(IDC_WARP), "WARP"},
                                                     {VARNEXA_OBJECT_NAME(IDC_SARP), "SARP"},
                                                     {VARNEXA_OBJECT_NAME(IDC_GARP), "GARP"}};
    for (int k = 0; k < 3; ++k) {
        auto* p = new QRadioButton(QString::fromLatin1(modes[k].second), this);
        p->setObjectName(modes[k].first);
        pRadios->addButton(p, k);
        pModeLayout->addWidget(p, k, 0, 1, 2);
        vModeButtons.push_back(p);
    }
    // The Mode group is one Tab stop, at its checked button; the arrow keys move inside it.
    auto f_mode_focus = [this] {
        for (QRadioButton* p : vModeButtons) {
            p->setFocusPolicy(p->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (QRadioButton* p : vModeButtons) {
        connect(p, &QRadioButton::toggled, this, f_mode_focus);
    }

    pAnalyze = f_button(VARNEXA_OBJECT_NAME(IDC_ANALYZE), QStringLiteral("Analyze"));
    pAnalyze->setMinimumHeight(units.f_y(24));
    pAnalyze->setDefault(true);
    connect(pAnalyze, &QPushButton::clicked, this, &CMainDlg::f_on_analyze);

    pPaste = f_button(VARNEXA_OBJECT_NAME(IDC_PASTE), QStringLiteral("Paste"));
    pPaste->hide();
    connect(pPaste, &QPushButton::clicked, this, &CMainDlg::f_on_paste);

    QPushButton* pClose = f_button(VARNEXA_OBJECT_NAME(IDCANCEL), QStringLiteral("Close"));
    connect(pClose, &QPushButton::clicked, this, &CMainDlg::reject);

    pImport = f_button(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL), QStringLiteral("Import Excel..."));
    connect(pImport, &QPushButton::clicked, this, &CMainDlg::f_on_import_excel);

    pConfidence = f_make_edit(this, VARNEXA_OBJECT_NAME(IDC_CONFIDENCE), units.f_x(37));
    pModeLayout->addWidget(f_make_label(this, QStringLiteral("Confidence:")), 3, 0);
    pModeLayout->addWidget(pConfidence, 3, 1);
    // How a choice is revealed preferred: along the budget line (the program's own relation) or
    // by what the bundles cost (the published one); prices and quantities have only the second.
    pRelation = f_make_relation_choice(this, VARNEXA_OBJECT_NAME(IDC_RELATION), RelationKind::Line);
    // The column of controls has the room for the long entry, which a cut would leave unreadable.
    pRelation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pModeLayout->addWidget(pRelation, 4, 0, 1, 2);

    pProgress = new QProgressBar(this);
    pProgress->setObjectName(VARNEXA_OBJECT_NAME(IDC_PROGRESS));
    pProgress->setRange(0, 1000);
    pProgress->setValue(0);
    pProgress->setTextVisible(false);

    pAnalyzed = f_make_edit(this, VARNEXA_OBJECT_NAME(IDC_ANALYZED), 0, true);
    pAnalyzed->setFocusPolicy(Qt::ClickFocus); // a status field: no Tab stop

    pAllV = f_make_check_box(this, VARNEXA_OBJECT_NAME(IDC_ALL_V), QStringLiteral("All V combinations"));
    // Every measure of the table of extra measures but V (the check box's), so a measure added
    // there appears here by itself.
    pMeasures = f_button(VARNEXA_OBJECT_NAME(IDC_MEASURES), QStringLiteral("Measures..."));
    pMeasuresMenu = new QMenu(this);
    pMeasuresMenu->setObjectName(QStringLiteral("MeasuresMenu"));
    for (const MeasureRow& row : kMeasureTable) {
        const std::string_view sName = row.sName;
        if (sName == "v") {
            continue;
        }
        const std::string sMeasure(sName);
        const std::string sColumns = f_extra_column_names(sName);
        QAction* pAction = pMeasuresMenu->addAction(
            QString::fromStdString(sColumns == sMeasure ? sMeasure : sMeasure + " (" + sColumns + ")"));
        pAction->setObjectName(QStringLiteral("Measure_") + QString::fromStdString(sMeasure));
        pAction->setCheckable(true);
        connect(pAction, &QAction::toggled, this, [this, sMeasure](bool bOn) {
            ExtraMeasures next;
            for (QAction* p : pMeasuresMenu->actions()) {
                const std::string sOf = p->objectName().mid(8).toStdString();
                if (p->isChecked() || (sOf == sMeasure && bOn)) {
                    next = next.f_with(sOf).value_or(next);
                }
            }
            chosenExtras = next;
        });
    }
    // The tool's --symmetric and --degree, under the measures they change.
    pMeasuresMenu->addSeparator();
    pSymmetric = pMeasuresMenu->addAction(QStringLiteral("Symmetric versions (the bundles' permutations)"));
    pSymmetric->setObjectName(QStringLiteral("MeasuresSymmetric"));
    pSymmetric->setCheckable(true);
    {
        auto* pRow = new QWidget(pMeasuresMenu);
        auto* pRowLayout = new QHBoxLayout(pRow);
        pRowLayout->setContentsMargins(style()->pixelMetric(QStyle::PM_MenuHMargin) + 8, 2, 8, 2);
        auto* pLabel = new QLabel(QStringLiteral("Degree of varian, inverse_varian, nmci:"), pRow);
        pDegree = new QLineEdit(QStringLiteral("1"), pRow);
        pDegree->setObjectName(QStringLiteral("MeasuresDegree"));
        pDegree->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0.000000")));
        pLabel->setBuddy(pDegree);
        pRowLayout->addWidget(pLabel);
        pRowLayout->addWidget(pDegree);
        auto* pDegreeAction = new QWidgetAction(pMeasuresMenu);
        pDegreeAction->setDefaultWidget(pRow);
        pMeasuresMenu->addAction(pDegreeAction);
    }
    connect(pMeasures, &QPushButton::clicked, this,
            [this] { pMeasuresMenu->popup(pMeasures->mapToGlobal(QPoint(0, pMeasures->height()))); });

    pLoaded = new QLabel(this);
    pLoaded->setObjectName(VARNEXA_OBJECT_NAME(IDC_LOADED));
    pLoaded->setWordWrap(true); // never cut: a long file name takes another line
    pLoaded->setTextInteractionFlags(Qt::TextSelectableByMouse);

    pRecover = f_button(VARNEXA_OBJECT_NAME(IDC_RECOVER), QStringLiteral("Recover..."));
    connect(pRecover, &QPushButton::clicked, this, &CMainDlg::f_on_recover);
    pRandomStats = f_button(VARNEXA_OBJECT_NAME(IDC_RANDOM_STATS), QStringLiteral("Random Stats..."));
    connect(pRandomStats, &QPushButton::clicked, this, &CMainDlg::f_on_random_stats);

    pResultsModel = new CReportModel(
        {{QStringLiteral("User"), 40},
         {QStringLiteral("E"), 40},
         {QStringLiteral("E+V"), 40},
         {QStringLiteral("Est V"), 40},
         {QStringLiteral("Violations"), 50},
         {QStringLiteral("Data size"), 50}},
        [this](size_t row, int col) { return f_result_cell(row, col); }, this);
    pResultsList = f_make_report_view(this, pResultsModel, true);
    // A click on a heading sorts on that column, a second one the other way round.
    pResultsList->horizontalHeader()->setSectionsClickable(true);
    pResultsList->horizontalHeader()->setSortIndicatorShown(true);
    pResultsList->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(pResultsList->horizontalHeader(), &QHeaderView::sectionClicked, this, &CMainDlg::f_on_sort);
    auto* pCopyKey = new QShortcut(QKeySequence::Copy, pResultsList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(pCopyKey, &QShortcut::activated, this, &CMainDlg::f_copy_results);
    pResultsList->setObjectName(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
    pResultsList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pResultsList, &QWidget::customContextMenuRequested, this, &CMainDlg::f_on_results_list_menu);
    // The selection mark: where the user last started a selection (a click or a move without
    // Shift), not where a Shift-extended selection ends.
    connect(pResultsList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)) {
                    iSelectionMark = current.isValid() ? current.row() : -1;
                }
            });
    auto* pResultsMenuKey =
        new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), pResultsList, nullptr, nullptr, Qt::WidgetShortcut);
    // The keyboard's menu is the current row's, the one the arrows and clicks moved to.
    connect(pResultsMenuKey, &QShortcut::activated, this, [this] {
        const QModelIndex current = pResultsList->currentIndex();
        if (!current.isValid()) {
            f_on_results_list_menu(pResultsList->viewport()->rect().center());
            return;
        }
        pResultsList->scrollTo(current);
        f_on_results_list_menu(pResultsList->visualRect(current).center());
    });
    QLabel* pResultsLabel = f_make_label(this, QStringLiteral("Results:"));

    pSave = f_button(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS), QStringLiteral("Save Results"));
    connect(pSave, &QPushButton::clicked, this, &CMainDlg::f_on_save_results);

    pNowAnalyzing = f_make_edit(this, VARNEXA_OBJECT_NAME(IDC_NOW_ANALYZING), 0, true);
    pNowAnalyzing->setFocusPolicy(Qt::ClickFocus);

    // Columns as wide as the widest text they are going to hold: an index of six digits, E and
    // E+V at six significant digits after leading zeros, estimates up to "<=99999".
    const QString sCount = QStringLiteral("999999");
    f_set_column_widths(pDataList, units,
                        {sCount, QStringLiteral("9999999"), QStringLiteral("99.9999"), QStringLiteral("99.9999"),
                         QStringLiteral("999.999"), QStringLiteral("999.999")});
    f_set_column_widths(pResultsList, units,
                        {QStringLiteral("9999999"), QStringLiteral("0.00999999"), QStringLiteral("-0.00999999"),
                         QStringLiteral("<=99999"), sCount, QStringLiteral("99999")});
    for (QTableView* pList : {pDataList, pResultsList}) {
        pList->setMinimumSize(units.f_x(120),
                              pList->horizontalHeader()->sizeHint().height()
                                  + 3 * pList->verticalHeader()->defaultSectionSize() + 2 * pList->frameWidth());
    }

    // The lists take the extra room; the button column keeps its width. Beside the data list the
    // controls of the run, beside the results list those that use its results, Close at the foot.
    auto* pUpper = new QVBoxLayout;
    pUpper->addWidget(pModeGroup);
    auto* pMeasuresRow = new QHBoxLayout;
    pMeasuresRow->addWidget(pAllV);
    pMeasuresRow->addWidget(pMeasures);
    pUpper->addLayout(pMeasuresRow);
    pUpper->addWidget(pAnalyze);
    pUpper->addWidget(pImport);
    pUpper->addWidget(pPaste);
    pUpper->addSpacing(units.f_y(4));
    pUpper->addWidget(pNowAnalyzing);
    pUpper->addWidget(pProgress);
    pUpper->addWidget(pAnalyzed);
    pUpper->addWidget(pLoaded);
    pUpper->addStretch(1);
    auto* pLower = new QVBoxLayout;
    pLower->addWidget(pSave);
    pLower->addWidget(pRecover);
    pLower->addWidget(pRandomStats);
    pLower->addStretch(1);
    pLower->addWidget(pClose);
    auto* pResultsColumn = new QVBoxLayout;
    pResultsColumn->setSpacing(units.f_y(2));
    pResultsColumn->addWidget(pResultsLabel);
    pResultsColumn->addWidget(pResultsList, 1);
    for (QWidget* p :
         {static_cast<QWidget*>(pNowAnalyzing), static_cast<QWidget*>(pProgress), static_cast<QWidget*>(pAnalyzed)}) {
        p->setMaximumHeight(pImport->sizeHint().height());
    }
    auto* pGrid = new QGridLayout(this);
    pGrid->setMenuBar(pMenuBar);
    pGrid->setContentsMargins(units.f_x(7), units.f_y(7), units.f_x(7), units.f_y(7));
    pGrid->setHorizontalSpacing(units.f_x(9));
    pGrid->addWidget(pDataList, 0, 0);
    pGrid->addLayout(pUpper, 0, 1);
    pGrid->addLayout(pResultsColumn, 1, 0);
    pGrid->addLayout(pLower, 1, 1);
    pGrid->setColumnStretch(0, 1);
    pGrid->setRowStretch(0, 1);
    pGrid->setRowStretch(1, 1);
    // The column is as narrow as its buttons' captions allow; the edits follow its width.
    for (QWidget* p : {static_cast<QWidget*>(pConfidence), static_cast<QWidget*>(pNowAnalyzing),
                       static_cast<QWidget*>(pProgress), static_cast<QWidget*>(pAnalyzed)}) {
        p->setSizePolicy(QSizePolicy::Ignored, p->sizePolicy().verticalPolicy());
    }
    // Wide enough for every column of both lists where the screen allows.
    int iListsWidth = 0;
    for (QTableView* pList : {pDataList, pResultsList}) {
        int iColumns = 2 * pList->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        for (int c = 0; c < pList->model()->columnCount(); ++c) {
            iColumns += pList->columnWidth(c);
        }
        iListsWidth = std::max(iListsWidth, iColumns);
    }
    // The column as wide as it asks to be, so that the lists keep their width beside it.
    const int iColumnWidth = pUpper->sizeHint().width();
    const QSize preferred = units.f_size(307, 364) + QSize(0, pMenuBar->sizeHint().height());
    f_fit_to_screen(this, preferred.expandedTo(QSize(iListsWidth + iColumnWidth + units.f_x(7 + 9 + 7), 0)));

    // The Tab order follows the screen: the data list, what a run needs, then the results and
    // what uses them; the status fields are no stops.
    QWidget* vOrder[] = {pDataList,    vModeButtons[0], vModeButtons[1], vModeButtons[2], pConfidence,
                         pRelation,    pAllV,           pMeasures,       pAnalyze,        pImport,
                         pResultsList, pSave,           pRecover,        pRandomStats,    pClose};
    for (size_t k = 0; k + 1 < std::size(vOrder); ++k) {
        setTabOrder(vOrder[k], vOrder[k + 1]);
    }
}

void CMainDlg::f_set_run_state(bool bRun)
{
    bRunning = bRun;
    // While a run goes on, Analyze stops it.
    pAnalyze->setText(bRun ? QStringLiteral("Cancel") : QStringLiteral("Analyze"));
    // The worker reads the table: nothing may load into it until the run has ended.
    pPaste->setEnabled(!bRun);
    pImport->setEnabled(!bRun);
    if (pPasteAction) {
        pPasteAction->setEnabled(!bRun);
    }
}

void CMainDlg::ClearLoadedData()
{
    // The account under way reads the table that is about to go.
    detailsWorker.f_stop_and_wait();
    ++iDetailsJob;
    pDetailsText.reset();
    detailsView = {};
    sDetailsUser.clear();
    for (CDetailsDlg* p : {pDetails.get(), pUserDetails.get()}) {
        if (p) {
            p->hide();
        }
    }
    vDataRows.clear();
    pDataModel->f_set_row_count(0);
    table.f_clear();
    // The rows were computed from the data that goes: no row may stand beside other data.
    vResults.clear();
    pResultsModel->f_set_row_count(0);
    iSelectionMark = -1;
    bResultsUnsaved = false;
}

bool CMainDlg::f_may_clear_results()
{
    return !bResultsUnsaved
        || f_ask_to_go_on(this,
                          QStringLiteral("The results of the last run have not been saved. Loading new data clears "
                                         "them. Load anyway?"),
                          QStringLiteral("Load"));
}

void CMainDlg::f_on_data_list_menu(const QPoint& pos)
{
    if (!pDataMenu) {
        pDataMenu = new QMenu(this);
        pDataMenu->setObjectName(QStringLiteral("DataListMenu"));
        pPasteAction = pDataMenu->addAction(QStringLiteral("paste"));
        pPasteAction->setEnabled(!bRunning);
        connect(pPasteAction, &QAction::triggered, this, &CMainDlg::f_on_paste);
    }
    pDataMenu->popup(pDataList->viewport()->mapToGlobal(pos));
}

void CMainDlg::f_on_results_list_menu(const QPoint& pos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ResultsListMenu"));
    QAction* pDetailsAction = menu.addAction(QStringLiteral("Details..."));
    connect(pDetailsAction, &QAction::triggered, this, &CMainDlg::f_on_details);
    // The account of the row under the pointer, computed now with the run's mode and confidence.
    const QModelIndex index = pResultsList->indexAt(pos);
    if (index.isValid() && static_cast<size_t>(index.row()) < vResults.size()) {
        const std::string userId = vResults[static_cast<size_t>(index.row())].userId;
        QAction* pUserAction =
            menu.addAction(QStringLiteral("Details of user %1...").arg(QString::fromStdString(userId)));
        connect(pUserAction, &QAction::triggered, this, [this, userId] { f_show_user_details(userId); });
        QString sPower = QStringLiteral("Power of user %1...").arg(QString::fromStdString(userId));
        // Power draws on budget lines of two goods: for other data the entry says why it is off.
        const size_t iGoods = table.f_goods();
        const bool bTwoGoods = iGoods == 0 || iGoods == 2;
        if (!bTwoGoods) {
            sPower += QStringLiteral(" (%1)").arg(QString::fromStdString(f_two_goods_refusal("Power", iGoods)));
        }
        QAction* pPowerAction = menu.addAction(sPower);
        pPowerAction->setEnabled(bTwoGoods);
        connect(pPowerAction, &QAction::triggered, this, [this, userId] { f_show_power(userId); });
    }
    menu.exec(pResultsList->viewport()->mapToGlobal(pos));
}

void CMainDlg::f_show_power(const std::string& userId)
{
    std::vector<Selection> vMade; // two goods' records give exactly their budget lines
    const UserRecord* pRecord = table.f_find(userId);
    auto* pPower = new CPowerDlg(this, userId, pRecord ? pRecord->f_as_lines(vMade) : vMade, iRunMode, dRunConfidence,
                                 runRelation);
    pPower->setAttribute(Qt::WA_DeleteOnClose);
    pPower->f_set_platform(&platform);
    if (table.f_goods() > 0) {
        pPower->f_keep_expenditure_relation(QStringLiteral("Prices and quantities have no budget line"));
    }
    pPower->show();
}

namespace {

// The file name offered for a user's account: the id with what a file name cannot hold replaced.
QString f_details_save_name(const std::string& userId)
{
    QString s;
    for (const QChar c : QString::fromStdString(userId)) {
        s += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_');
    }
    return (s.isEmpty() ? QStringLiteral("details") : s) + QStringLiteral(".txt");
}

} // namespace

void CMainDlg::f_on_details()
{
    if (!pDetails) {
        pDetails = std::make_unique<CDetailsDlg>(this, &platform);
    }
    if (!pDetailsText || pDetailsText->empty() || sDetailsUser.empty()) {
        pDetails->setWindowTitle(QStringLiteral("Details"));
        pDetails->f_set_text("Nothing to show yet: the details of the last user appear here after Analyze.");
    } else {
        pDetails->setWindowTitle(QStringLiteral("Details of user %1").arg(QString::fromStdString(sDetailsUser)));
        pDetails->f_set_save_name(f_details_save_name(sDetailsUser));
        pDetails->f_set_account(pDetailsText, detailsView);
    }
    pDetails->show();
    pDetails->raise();
    pDetails->activateWindow();
}

void CMainDlg::f_show_user_details(const std::string& userId)
{
    if (!pUserDetails) {
        pUserDetails = std::make_unique<CDetailsDlg>(this, &platform);
    }
    const QString sUser = QString::fromStdString(userId);
    pUserDetails->setWindowTitle(QStringLiteral("Details of user %1").arg(sUser));
    pUserDetails->f_set_save_name(f_details_save_name(userId));
    const UserRecord* pRecord = table.f_find(userId);
    const size_t iChoices = pRecord ? pRecord->f_count() : 0;
    // A user beyond the memory budget is named, as Analyze names it, instead of examined.
    if (const std::string sRefusal = MemoryBudget{}.f_refusal(iChoices, table.f_goods(), iRunMode, true);
        !sRefusal.empty()) {
        detailsWorker.f_stop_and_wait();
        ++iDetailsJob;
        pUserDetails->f_set_waiting(QString::fromStdString("User " + userId + ": " + sRefusal));
        emit userDetailsShown();
    } else {
        pUserDetails->f_set_waiting(QStringLiteral("Working out the details of user %1...").arg(sUser));
        // The account is made on a thread of its own, so the window stays live while it is made.
        const uint64_t iJob = ++iDetailsJob;
        detailsWorker.f_start([this, userId, iJob, mode = iRunMode, dConf = dRunConfidence,
                               request = f_run_request()](std::stop_token stop) {
            std::shared_ptr<const std::string> pFull;
            DetailsView view;
            try {
                Analyzer one;
                const UserRecord* pUser = table.f_find(userId);
                UserResult r =
                    f_examine_record(one, userId, pUser ? *pUser : UserRecord(), mode, dConf, true, stop, request);
                if (stop.stop_requested() || r.bStopped) {
                    return;
                }
                pFull = std::make_shared<const std::string>(std::move(r.sDetails));
                view = f_details_view(*pFull);
            } catch (const std::bad_alloc&) {
                pFull.reset();
                view = {"Out of memory.", false};
            }
            detailsWorker.f_post([this, iJob, pFull = std::move(pFull), view = std::move(view)] {
                if (iJob != iDetailsJob || !pUserDetails) {
                    return;
                }
                if (pFull) {
                    pUserDetails->f_set_account(pFull, view);
                } else {
                    pUserDetails->f_set_waiting(QString::fromStdString(view.sText));
                }
                emit userDetailsShown();
            });
        });
    }
    pUserDetails->show();
    pUserDetails->raise();
    pUserDetails->activateWindow();
}

void CMainDlg::f_on_documentation()
{
    // The site installed with this program; the project has no public address to fall back on,
    // so without the site the message says where it was looked for.
    const std::filesystem::path self = f_self_path();
    const std::string sIndex = f_installed_docs_index(self);
    if (sIndex.empty()) {
        f_message_box(this,
                      QStringLiteral("The documentation is not installed: there is no %1.")
                          .arg(QString::fromStdString(f_docs_index_place(self))));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(sIndex));
    if (!platform.f_open_url(url)) {
        f_message_box(this, QStringLiteral("Could not open the documentation at %1").arg(url.toString()));
    }
}

namespace {

constexpr int kRecentFiles = 8;
const char* const kRecentKey = "recentFiles";

} // namespace

void CMainDlg::f_remember_recent(const QString& sPath)
{
    QSettings settings;
    QStringList vRecent = settings.value(QLatin1String(kRecentKey)).toStringList();
    const QString sAbsolute = QFileInfo(sPath).absoluteFilePath();
    vRecent.removeAll(sAbsolute);
    vRecent.prepend(sAbsolute);
    settings.setValue(QLatin1String(kRecentKey), vRecent.mid(0, kRecentFiles));
}

void CMainDlg::f_fill_recent_menu()
{
    pRecentMenu->clear();
    const QStringList vRecent = QSettings().value(QLatin1String(kRecentKey)).toStringList();
    for (const QString& sPath : vRecent) {
        QAction* pAction = pRecentMenu->addAction(sPath);
        pAction->setEnabled(!bRunning && QFileInfo::exists(sPath)); // a file since moved is shown, off
        connect(pAction, &QAction::triggered, this, [this, sPath] {
            sLastWorkbook = sPath;
            f_open_data_file(sPath);
        });
    }
    if (vRecent.isEmpty()) {
        pRecentMenu->addAction(QStringLiteral("(none)"))->setEnabled(false);
    }
}

void CMainDlg::f_on_about()
{
    CAboutDlg about(this);
    about.exec();
}

void CMainDlg::f_on_paste()
{
    if (bRunning || !f_may_clear_results()) {
        return;
    }
    const std::string sText = QGuiApplication::clipboard()->text().toStdString();
    fields.f_update_data(true); // a bad Confidence is reported; the import goes on
    f_load_text(sText);
    f_show_loaded(QStringLiteral("the clipboard"));
}

std::vector<ReportColumn> CMainDlg::f_data_columns(size_t iGoods) const
{
    if (iGoods == 0) {
        return {{QStringLiteral("No"), 30},   {QStringLiteral("User"), 30},     {QStringLiteral("Hold"), 50},
                {QStringLiteral("Pass"), 50}, {QStringLiteral("Hold Max"), 60}, {QStringLiteral("Pass Max"), 60}};
    }
    std::vector<ReportColumn> vColumns;
    for (const std::string& sTitle : f_goods_column_titles(iGoods)) {
        vColumns.push_back({QString::fromStdString(sTitle), vColumns.size() < 2 ? 30 : 60});
    }
    return vColumns;
}

void CMainDlg::f_load_text(const std::string& sText)
{
    ClearLoadedData();
    CWaitCursor wait;
    if (pDataModel->f_columns().size() != 6) {
        pDataModel->f_set_columns(f_data_columns(0));
        f_set_column_widths(pDataList, CDialogUnits(font()));
    }
    // The five columns' rows come in runs of one user, in input order, as the data list shows them.
    const TextLoad load =
        f_load_window_text(sText, table, [this](const std::string& userId, const Selection* pRows, size_t iCount) {
            for (size_t i = 0; i < iCount; ++i) {
                vDataRows.push_back({userId, pRows[i]});
                if (vDataRows.size() % 65536 == 0) {
                    pDataModel->f_set_row_count(vDataRows.size());
                }
            }
        });
    if (load.iGoods > 0) {
        // Prices and quantities of K goods: the list shows them by user, the engine examines them.
        f_match_data_columns();
        for (const auto& [userId, record] : table.f_users()) {
            for (size_t t = 0; t < record.f_count(); ++t) {
                vDataRows.push_back({userId, {}, t});
            }
        }
    }
    pDataModel->f_set_row_count(vDataRows.size());
    wait.f_restore();
    if (load.bHeaderSkipped) {
        pAnalyzed->setText(QStringLiteral("Line 1 skipped as a header"));
    }
    if (!load.sError.empty()) {
        f_message_box(this, QString::fromStdString(load.sError));
    }
}

void CMainDlg::f_on_import_excel()
{
    if (bRunning) {
        return;
    }
    const QString sPath =
        platform.f_file_name(this, {false, QString::fromLatin1(kWorkbookFilter), QStringLiteral("xls"), sLastWorkbook});
    if (sPath.isEmpty()) {
        return;
    }
    sLastWorkbook = sPath;
    f_open_data_file(sPath);
}

void CMainDlg::f_open_data_file(const QString& sPath)
{
    if (!f_may_clear_results()) {
        return;
    }
    // Whichever way the load ends, the status says what it left loaded.
    struct LoadedNote
    {
        CMainDlg& dlg;
        QString sName;
        ~LoadedNote() { dlg.f_show_loaded(sName); }
    } note{*this, QFileInfo(sPath).fileName()};
    f_remember_recent(sPath);
    fields.f_update_data(true);

    class Sink : public ImportSink
    {
    public:
        explicit Sink(CMainDlg& dialog)
            : dlg(dialog)
        {
        }
        CWaitCursor wait;
        void f_row(long long, const std::string& userId, const Selection& sel) override
        {
            // A workbook of prices and quantities: the list shows them, one row per observation.
            if (dlg.vDataRows.empty()) {
                dlg.f_match_data_columns();
            }
            const UserRecord* pUser = dlg.table.f_find(userId);
            dlg.vDataRows.push_back({userId, sel, pUser && pUser->f_count() > 0 ? pUser->f_count() - 1 : 0});
            if (dlg.vDataRows.size() % 65536 == 0) {
                dlg.pDataModel->f_set_row_count(dlg.vDataRows.size());
            }
        }
        void f_status(const std::string& sText) override { dlg.pAnalyzed->setText(QString::fromStdString(sText)); }
        void f_message(const std::string& sText) override
        {
            dlg.pDataModel->f_set_row_count(dlg.vDataRows.size());
            wait.f_restore();
            f_message_box(&dlg, QString::fromStdString(sText));
        }

    private:
        CMainDlg& dlg;
    };
    // A file that is no workbook is read as the text a paste would give.
    ClearLoadedData();
    {
        Sink sink(*this);
        if (f_import_workbook_file(sPath.toStdString(), table, sink)) {
            f_match_data_columns();
            pDataModel->f_set_row_count(vDataRows.size());
            return;
        }
    }
    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly)) {
        f_message_box(this, QStringLiteral("Could not read %1\n%2").arg(sPath, file.errorString()));
        return;
    }
    f_load_text(file.readAll().toStdString());
}

void CMainDlg::f_match_data_columns()
{
    const size_t iGoods = table.f_goods();
    if (pDataModel->f_columns().size() != (iGoods == 0 ? 6 : 2 + 2 * iGoods)) {
        pDataModel->f_set_columns(f_data_columns(iGoods));
        f_set_column_widths(pDataList, CDialogUnits(font()));
    }
}

void CMainDlg::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (!bRunning && pEvent->mimeData()->hasUrls() && !pEvent->mimeData()->urls().first().toLocalFile().isEmpty()) {
        pEvent->acceptProposedAction();
    }
}

void CMainDlg::dropEvent(QDropEvent* pEvent)
{
    // A dropped file is imported as if it had been chosen in the import dialog.
    const QString sPath = pEvent->mimeData()->urls().value(0).toLocalFile();
    if (bRunning || sPath.isEmpty()) {
        return;
    }
    pEvent->acceptProposedAction();
    sLastWorkbook = sPath;
    f_open_data_file(sPath);
}

void CMainDlg::f_on_analyze()
{
    if (bRunning) {
        f_cancel_analyze();
        return;
    }
    // The measures the chosen relation defines, by the tool's one rule.
    ExtraRequest asked;
    asked.measures = chosenExtras;
    asked.relation = table.f_goods() > 0 ? RelationKind::Expenditure : f_chosen_relation(pRelation);
    asked.bSymmetric = pSymmetric->isChecked();
    const OptionValue degree = f_read_option(f_rule("degree"), pDegree->text().trimmed().toStdString());
    if (!degree.sProblem.empty()) {
        f_message_box(this, QString::fromStdString("Degree: " + degree.sProblem));
        return;
    }
    asked.dDegree = degree.dValue;
    if (const ExtrasRefusal refusal = f_extras_refusal(asked); !refusal.sWhere.empty()) {
        f_message_box(this,
                      QString::fromStdString(refusal.sWhere + ": " + refusal.sWhy + ": choose \"")
                          + f_relation_choice_text(RelationKind::Expenditure) + QStringLiteral("\""));
        return;
    }
    if (asked.bSymmetric) {
        std::string sProblem = f_symmetric_problem(asked.measures, "Measures...");
        if (const std::string sGoods = f_symmetric_goods_problem(table.f_goods()); sProblem.empty() && !sGoods.empty()) {
            sProblem = "the data " + sGoods;
        }
        if (!sProblem.empty()) {
            f_message_box(this, QString::fromStdString("Symmetric versions: " + sProblem));
            return;
        }
    }
    pAnalyzed->clear();
    fields.f_update_data(true); // on failure the previous confidence stays
    f_set_run_state(true);
    timer.start();
    const AnalyzerMode iMode = f_mode_from_radio(iModeIndex);
    const double dConf = dConfidence;
    iRunMode = iMode;
    dRunConfidence = dConf;
    runExtras = chosenExtras;
    if (bAllV) {
        runExtras = *runExtras.f_with("v");
    }
    dRunDegree = asked.dDegree;
    bRunSymmetric = asked.bSymmetric;
    f_set_results_columns();
    runRelation = asked.relation;
    sRunRelationColumn = f_chosen_relation(pRelation) == RelationKind::Expenditure
        ? std::string(f_relation_name(runRelation))
        : std::string();
    worker.f_start([this, iMode, dConf, extras = f_run_request()](std::stop_token stop) {
        DialogSink sink(*this);
        // Users on as many cores as the table pays for. The window shows only the last user's
        // details, so only those are made.
        AnalyzeOptions options{f_auto_jobs(table, extras), false};
        options.bLastDetails = true;
        options.extras = extras;
        AnalyzeRun(table, iMode, dConf, analyzer, sink, stop, options);
        if (!stop.stop_requested()) {
            worker.f_send([this] { f_on_analyze_done(); }, stop); // WM_ANALYZE_DONE
        }
    });
}

void CMainDlg::f_cancel_analyze()
{
    // The run stops within the user being examined; what it posted before that comes first, so
    // the rows done stay and the end is handled after them.
    worker.f_stop_and_wait();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!bRunning) {
                return; // the run had ended before the stop reached it
            }
            sDetailsUser.clear(); // the last user's account was not reached
            pDetailsText.reset();
            detailsView = {};
            bResultsUnsaved = !vResults.empty();
            timer.stop();
            pProgress->setValue(0);
            f_set_run_state(false);
            pNowAnalyzing->clear();
            pAnalyzed->setText(
                QStringLiteral("Cancelled after %1 of %2 users").arg(vResults.size()).arg(table.f_user_count()));
            fields.f_update_data(false);
            emit analyzeDone();
        },
        Qt::QueuedConnection);
}

void CMainDlg::f_on_analyze_timer()
{
    const int iNext = pProgress->value() + 10;
    pProgress->setValue(iNext > pProgress->maximum() ? pProgress->minimum() : iNext);
}

void CMainDlg::f_on_analyze_done()
{
    // The account is the last user's, in the table's order.
    sDetailsUser = table.f_user_count() > 0 ? table.f_users().rbegin()->first : std::string();
    bResultsUnsaved = !vResults.empty();
    timer.stop();
    pProgress->setValue(0);
    f_set_run_state(false);
    fields.f_update_data(false);
    emit analyzeDone();
}

std::string CMainDlg::f_result_cell(size_t row, int col) const
{
    const ResultEntry& r = vResults[row];
    if (col < static_cast<int>(std::tuple_size_v<ResultRow>)) {
        return f_result_row(r.userId, r.measures)[static_cast<size_t>(col)];
    }
    const size_t iExtra = static_cast<size_t>(col) - std::tuple_size_v<ResultRow>;
    return iExtra < vShownExtras.size() ? f_extra_cell_text(vShownExtras[iExtra]->fnCell(r.measures)) : std::string();
}

void CMainDlg::f_set_results_columns()
{
    // The results row's six, then a column for each one of the measures asked, named as in the
    // tidy table.
    std::vector<ReportColumn> vColumns(pResultsModel->f_columns().begin(),
                                       pResultsModel->f_columns().begin() + std::tuple_size_v<ResultRow>);
    vShownExtras.clear();
    std::vector<QString> vWidest = {QStringLiteral("9999999"),     QStringLiteral("0.00999999"),
                                    QStringLiteral("-0.00999999"), QStringLiteral("<=99999"),
                                    QStringLiteral("999999"),      QStringLiteral("99999")};
    for (const ExtraColumn& column : kExtraColumns) {
        if (runExtras.f_has(column.sMeasure)) {
            vShownExtras.push_back(&column);
            vColumns.push_back(
                {QString::fromLatin1(column.sName.data(), static_cast<qsizetype>(column.sName.size())), 50});
            vWidest.push_back(column.kind == ExtraCell::Kind::Text ? QStringLiteral("1>2>3>4")
                                                                   : QStringLiteral("0.00999999"));
        }
    }
    const auto& vNow = pResultsModel->f_columns();
    if (std::equal(vColumns.begin(), vColumns.end(), vNow.begin(), vNow.end(),
                   [](const ReportColumn& a, const ReportColumn& b) { return a.sHeading == b.sHeading; })) {
        return; // the same columns: the widths the user gave them stay
    }
    pResultsModel->f_set_columns(std::move(vColumns));
    f_set_column_widths(pResultsList, CDialogUnits(font()), vWidest);
    iSortColumn = -1;
    pResultsList->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void CMainDlg::f_on_sort(int iColumn)
{
    if (bRunning || vResults.empty()) {
        return; // rows still come in key order
    }
    bSortDown = iColumn == iSortColumn ? !bSortDown : false;
    iSortColumn = iColumn;
    // The texts are made once per row rather than at every comparison.
    std::vector<std::pair<std::string, size_t>> vKeys;
    vKeys.reserve(vResults.size());
    for (size_t r = 0; r < vResults.size(); ++r) {
        vKeys.emplace_back(f_result_cell(r, iColumn), r);
    }
    std::stable_sort(vKeys.begin(), vKeys.end(), [this](const auto& a, const auto& b) {
        const int iOrder = f_compare_cell_texts(a.first, b.first);
        return bSortDown ? iOrder > 0 : iOrder < 0;
    });
    std::vector<ResultEntry> vSorted;
    vSorted.reserve(vResults.size());
    for (const auto& key : vKeys) {
        vSorted.push_back(std::move(vResults[key.second]));
    }
    vResults = std::move(vSorted);
    pResultsList->clearSelection();
    iSelectionMark = -1;
    pResultsModel->f_set_row_count(0);
    pResultsModel->f_set_row_count(vResults.size());
    pResultsList->horizontalHeader()->setSortIndicator(iColumn, bSortDown ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CMainDlg::f_copy_results()
{
    std::vector<int> vRows;
    for (const QModelIndex& index : pResultsList->selectionModel()->selectedRows()) {
        vRows.push_back(index.row());
    }
    if (vRows.empty()) {
        return;
    }
    std::sort(vRows.begin(), vRows.end());
    // As a spreadsheet pastes it: the headings, then a line per row, cells between tabs.
    QStringList vLines;
    QStringList vHeadings;
    for (const ReportColumn& column : pResultsModel->f_columns()) {
        vHeadings << column.sHeading;
    }
    vLines << vHeadings.join(QLatin1Char('\t'));
    for (const int r : vRows) {
        QStringList vCells;
        for (int c = 0; c < pResultsModel->columnCount(); ++c) {
            vCells << pResultsModel->f_cell_text(r, c);
        }
        vLines << vCells.join(QLatin1Char('\t'));
    }
    QGuiApplication::clipboard()->setText(vLines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void CMainDlg::f_show_loaded(const QString& sSource)
{
    size_t iChoices = 0;
    for (const auto& [userId, record] : table.f_users()) {
        iChoices += record.f_count();
    }
    pLoaded->setText(
        table.f_user_count() == 0
            ? QString()
            : QStringLiteral("Loaded: %1 choices of %2 users from %3")
                  .arg(QString::fromStdString(f_format_grouped(static_cast<long long>(iChoices))),
                       QString::fromStdString(f_format_grouped(static_cast<long long>(table.f_user_count()))),
                       sSource));
}

ExtraRequest CMainDlg::f_run_request() const
{
    ExtraRequest request;
    request.measures = runExtras;
    request.relation = runRelation;
    request.dDegree = dRunDegree;
    request.bSymmetric = bRunSymmetric;
    return request;
}

std::vector<TidyRow> CMainDlg::f_tidy_rows() const
{
    std::vector<TidyRow> vRows;
    vRows.reserve(vResults.size());
    for (const ResultEntry& r : vResults) {
        vRows.push_back({{}, r.userId, std::string(f_mode_name(iRunMode)), dRunConfidence, r.measures});
    }
    return vRows;
}

std::string CMainDlg::f_results_csv() const
{
    // The rows' texts are made here, one row at a time, rather than held for the whole run.
    std::string sText = f_results_header(false);
    for (const ResultEntry& r : vResults) {
        f_append_results_line(sText, f_result_row(r.userId, r.measures));
    }
    return sText;
}

void CMainDlg::f_on_save_results()
{
    QString sChosen;
    const QString sPath =
        platform.f_file_name(this, {true, QString::fromLatin1(kSaveFilter), QStringLiteral("csv"), {}, &sChosen});
    if (sPath.isEmpty()) {
        return;
    }
    QString sMessage;
    try {
        // A name ending in .xlsx gets the tidy table as a workbook, numbers as numbers; the tidy
        // type the same table as text, byte for byte the tool's.
        const SaveOutcome outcome = sPath.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
            ? f_save_results_workbook(sPath.toStdString(), f_tidy_rows(), false, f_tidy_extras(f_run_request()), sRunRelationColumn)
            : sChosen == QLatin1String(kTidyFilter) ? f_save_text_file(
                  sPath.toStdString(), f_tidy_text(f_tidy_rows(), false, f_tidy_extras(f_run_request()), sRunRelationColumn))
                                                    : f_save_text_file(sPath.toStdString(), f_results_csv());
        if (!outcome.bOk) {
            sMessage = QString::fromStdString(outcome.sMessage);
        }
    } catch (const std::bad_alloc&) {
        sMessage = QStringLiteral("Out of memory.");
    } catch (...) {
        sMessage = QStringLiteral("Error occured while saving data file"); // kept as written
    }
    if (!sMessage.isEmpty()) {
        f_message_box(this, sMessage);
    } else {
        bResultsUnsaved = false;
    }
}

void CMainDlg::f_on_recover()
{
    fields.f_update_data(true); // a bad Confidence is reported; the previous one is used
    const AnalyzerMode iMode = f_mode_from_radio(iModeIndex);
    if (iSelectionMark < 0 || static_cast<size_t>(iSelectionMark) >= vResults.size()) {
        // Kept as written, with its two blanks and "usr".
        f_message_box(this,
                      QStringLiteral("Recover is supported only for a single user.  Select one usr from the "
                                     "results list"));
        return;
    }
    // The view draws budget lines of two goods.
    if (table.f_goods() != 0 && table.f_goods() != 2) {
        f_message_box(this, QString::fromStdString(f_recover_goods_refusal(table.f_goods())));
        return;
    }
    const std::string userId = vResults[static_cast<size_t>(iSelectionMark)].userId;
    // Said only when it tells something: with several rows selected, the marked one is shown.
    if (pResultsList->selectionModel()->selectedRows().size() > 1) {
        f_message_box(this,
                      QStringLiteral("Recover is supported only for a single user, the selected user will be used"));
    }
    // A user no longer loaded (the list shows an earlier data set) is shown with no choices;
    // the look-up never adds it to the table.
    std::vector<Selection> vMade; // two goods' records give exactly their budget lines
    const UserRecord* pRecord = table.f_find(userId);
    const std::vector<Selection>& vSel = pRecord ? pRecord->f_as_lines(vMade) : vMade;
    // A user too large for the memory budget is named instead of examined.
    if (const std::string sRefusal = f_recovery_refusal(vSel.size(), iMode, MemoryBudget{}); !sRefusal.empty()) {
        f_message_box(this, QString::fromStdString("User " + userId + ": " + sRefusal));
        return;
    }
    f_run_recover_dialog(this, platform, vSel, iMode, dConfidence, QString::fromStdString(userId));
}

void CMainDlg::f_on_random_stats()
{
    if (!fields.f_update_data(true)) {
        return;
    }
    f_run_random_stats_dialog(this, platform, f_mode_from_radio(iModeIndex), dConfidence);
}

void CMainDlg::reject()
{
    if (bResultsUnsaved && isVisible()
        && !f_ask_to_close(this, QStringLiteral("The results of the last run have not been saved. Close anyway?"))) {
        return;
    }
    bResultsUnsaved = false;
    // The window goes from the screen at once; a run still going stops after its current step,
    // and is waited for before the window is destroyed.
    hide();
    worker.f_stop_and_wait();
    detailsWorker.f_stop_and_wait();
    timer.stop();
    QDialog::reject();
}

} // namespace varnexa::ui
