// The Recover dialog and its plot driven through their real widgets under the offscreen platform:
// the pixels of the off-screen image, clicks and keys on the plot, the field exchange, the sets
// list and saving the plot.
#include "WindowTestSupport.h"
#include "core/NumberText.h"
#include "recover/IndifferenceCurve.h"
#include "recover/RecoveryModel.h"
#include "ui/CMainApp.h"
#include "ui/CPlatform.h"
#include "ui/CRecoverDlg.h"
#include "ui/CRecoverFigure.h"
#include "ui/CRecoverPlotWnd.h"
#include "ui/RecoverIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

using namespace varnexa;
using namespace varnexa::ui;
using namespace varnexa::ui::testing;

namespace {

// Chooses the entry sText of the next popup menu, once it is open.
void f_choose_in_next_menu(const QString& sText, bool* pFound)
{
    *pFound = false;
    auto* pTimer = new QTimer;
    pTimer->setInterval(5);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, sText, pFound] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!pMenu) {
            return;
        }
        pTimer->stop();
        pTimer->deleteLater();
        for (QAction* pAction : pMenu->actions()) {
            if (pAction->text() == sText && pAction->isEnabled()) {
                *pFound = true;
                pMenu->setActiveAction(pAction);
                QTest::keyClick(pMenu, Qt::Key_Return);
                return;
            }
        }
        pMenu->close();
    });
    pTimer->start();
}

QRgb f_rgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

constexpr QRgb kBlackRgb = 0x000000u;
constexpr QRgb kWhiteRgb = 0xFFFFFFu;

bool f_preferred_black(int x, int y)
{
    return (x + y) % 3 == 2;
}

bool f_worse_black(int x, int y)
{
    return (x + y) % 2 == 1;
}

// A region's corners in pixels, as the plot maps them.
std::vector<QPointF> f_pixel_corners(const Region& region, const PlotRect& plot)
{
    std::vector<QPointF> v;
    for (const auto& [x, y] : region.points) {
        v.emplace_back(f_value_to_column(plot.left, x), f_value_to_row(plot.bottom, y));
    }
    return v;
}

bool f_inside_even_odd(const std::vector<QPointF>& vPoly, QPointF p)
{
    bool bIn = false;
    for (size_t i = 0, j = vPoly.size() - 1; i < vPoly.size(); j = i++) {
        const QPointF& a = vPoly[i];
        const QPointF& b = vPoly[j];
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x()) {
            bIn = !bIn;
        }
    }
    return bIn;
}

double f_distance_to_outline(const std::vector<QPointF>& vPoly, QPointF p)
{
    double dBest = 1e300;
    for (size_t i = 0, j = vPoly.size() - 1; i < vPoly.size(); j = i++) {
        const QPointF a = vPoly[j], b = vPoly[i];
        const QPointF ab = b - a;
        const double dLen2 = QPointF::dotProduct(ab, ab);
        const double t = dLen2 == 0.0 ? 0.0 : std::clamp(QPointF::dotProduct(p - a, ab) / dLen2, 0.0, 1.0);
        const QPointF d = p - (a + t * ab);
        dBest = std::min(dBest, std::hypot(d.x(), d.y()));
    }
    return dBest;
}

// Pixels of one row or column that are not white, within a rectangle.
int f_dark_pixels(const QImage& image, const QRect& box)
{
    int iCount = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (QColor(image.pixel(x, y)).lightness() < 128) {
                ++iCount;
            }
        }
    }
    return iCount;
}

// The plot alone in a host window, at a client size chosen by the test.
class CPlotHost
{
public:
    CPlotHost(const std::vector<Selection>& vSel, QSize size)
    {
        pPlot = new CRecoverPlotWnd(platform, vSel, AnalyzerMode::Garp, 0.0, &host);
        pPlot->setGeometry(QRect(QPoint(0, 0), size));
        host.resize(size);
        host.show();
    }
    // Shown and active, with the test bundle placed at (x, y) when bTest.
    CRecoverPlotWnd* f_active(bool bTest, double x = 40, double y = 40)
    {
        pPlot->f_init_view();
        pPlot->f_activate();
        if (bTest && !pPlot->f_model().f_recover_at(x, y)) {
            return nullptr;
        }
        pPlot->f_render();
        return pPlot;
    }
    CFakePlatform platform;
    QWidget host;
    CRecoverPlotWnd* pPlot;
};

} // namespace

class TestRecoverDlg : public QObject
{
    Q_OBJECT

private:
    CFakePlatform platform;
    // Two choices that form a cycle, one that the test bundle (40, 40) dominates and whose budget
    // set reaches into the area revealed preferred.
    std::vector<Selection> vCycle{{30, 70, 100, 100}, {48, 30, 60, 150}, {35, 35, 110, 110}};
    std::vector<Selection> vOne{{30, 70, 100, 100}};
    std::unique_ptr<CRecoverDlg> pDlg;

    template <class T> T* f_find(const QString& sName) { return f_find_control<T>(pDlg.get(), sName); }

    void f_open(const std::vector<Selection>& vSel)
    {
        pDlg = std::make_unique<CRecoverDlg>(platform, vSel, AnalyzerMode::Garp, 0.0);
        pDlg->show();
        QVERIFY(QTest::qWaitForWindowActive(pDlg.get()));
        // The plot as large as the template's: the whole grid at 5 pixels per unit.
        pDlg->resize(pDlg->size() + QSize(640, 641) - pDlg->f_plot()->size());
        QTRY_COMPARE(pDlg->f_plot()->size(), QSize(640, 641));
    }

    void f_click(const QString& sName)
    {
        auto* p = f_find<QAbstractButton>(sName);
        QVERIFY2(p->isEnabled(), qPrintable(sName));
        QTest::mouseClick(p, Qt::LeftButton);
    }

    void f_type(const QString& sName, const QString& sText)
    {
        auto* p = f_find<QLineEdit>(sName);
        p->clear();
        QTest::keyClicks(p, sText);
    }

    void f_add_set(const QString& sMaxHold, const QString& sMaxPass)
    {
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_HOLD), sMaxHold);
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_PASS), sMaxPass);
        f_click(VARNEXA_OBJECT_NAME(IDC_ADD_SET));
    }

    QStringList f_list_rows()
    {
        auto* pList = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_SETS_LIST));
        QStringList v;
        for (int row = 0; row < pList->model()->rowCount(); ++row) {
            v << pList->model()->index(row, 0).data().toString() + QLatin1Char('|')
                    + pList->model()->index(row, 1).data().toString();
        }
        return v;
    }

    // Clicks the rows (0-based) of the sets list, the later ones with Ctrl, as a person selects.
    void f_select_rows(const std::vector<int>& vRows)
    {
        auto* pList = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_SETS_LIST));
        bool bFirst = true;
        for (const int row : vRows) {
            const QRect cell = pList->visualRect(pList->model()->index(row, 0));
            QTest::mouseClick(pList->viewport(), Qt::LeftButton, bFirst ? Qt::NoModifier : Qt::ControlModifier,
                              cell.center());
            bFirst = false;
        }
        QCOMPARE(pList->selectionModel()->selectedRows().size(), static_cast<qsizetype>(vRows.size()));
    }

    CRecoverPlotWnd* f_plot() { return pDlg->f_plot(); }

private slots:
    void initTestCase() { CMainApp::f_init_application(); }

    void cleanup()
    {
        while (QWidget* pModal = QApplication::activeModalWidget()) {
            pModal->close();
        }
        pDlg.reset();
    }

    void greyUntilActivatedThenTheImage()
    {
        CPlotHost host(vCycle, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.pPlot;
        QVERIFY(QTest::qWaitForWindowExposed(&host.host));
        pPlot->f_init_view();
        QCOMPARE(pPlot->f_image().size(), QSize(640, 640));
        QCOMPARE(pPlot->f_plot_rect(), (PlotRect{70, 70, 570, 570}));
        const QImage grey = pPlot->grab().toImage();
        for (int y = 0; y < grey.height(); y += 7) {
            for (int x = 0; x < grey.width(); x += 7) {
                QCOMPARE(f_rgb(grey, x, y), 0x9B9B9Bu);
            }
        }
        // No mouse handling before activation.
        QTest::mouseClick(pPlot, Qt::LeftButton, {}, QPoint(70 + 250, 570 - 100));
        QCOMPARE(pPlot->f_model().f_get_test_point(), (ValuePoint{-1.0, -1.0}));

        pPlot->f_activate();
        const QImage shown = pPlot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, pPlot->f_image().convertToFormat(QImage::Format_RGB32));
    }

    void overlappingAreasShowTheUnionOfTheirPatterns()
    {
        CPlotHost host(vCycle, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.pPlot;
        pPlot->f_init_view();
        pPlot->f_activate();
        pPlot->f_set_show_selections(false);
        QVERIFY(pPlot->f_model().f_recover_at(40, 40));
        pPlot->f_render();
        const QImage& image = pPlot->f_image();
        const PlotRect plot = pPlot->f_plot_rect();

        std::vector<std::pair<std::vector<QPointF>, RegionKind>> vRegions;
        for (const Region& region : pPlot->f_model().f_get_regions()) {
            vRegions.emplace_back(f_pixel_corners(region, plot), region.kind);
        }
        QVERIFY(vRegions.size() > 2); // budget triangles as well as the two areas
        int iBoth = 0, iPreferredOnly = 0, iWorseOnly = 0, iNone = 0;
        for (int y = plot.top + 2; y < plot.bottom - 1; ++y) {
            for (int x = plot.left + 2; x < plot.left + 499; ++x) {
                if ((x - plot.left) % 50 == 0 || (plot.bottom - y) % 50 == 0) {
                    continue; // grid lines are drawn over the areas
                }
                const QPointF centre(x + 0.5, y + 0.5);
                const double dTestX = plot.left + 5 * 40.0, dTestY = plot.bottom - 5 * 40.0;
                if (std::hypot(centre.x() - dTestX, centre.y() - dTestY) < 6) {
                    continue; // the test bundle's circle
                }
                bool bPreferred = false, bWorse = false, bNearEdge = false;
                for (const auto& [vPoly, iKind] : vRegions) {
                    if (f_distance_to_outline(vPoly, centre) < 2.0) {
                        bNearEdge = true;
                        break;
                    }
                    if (f_inside_even_odd(vPoly, centre)) {
                        (iKind == RegionKind::Preferred ? bPreferred : bWorse) = true;
                    }
                }
                if (bNearEdge) {
                    continue;
                }
                const bool bBlack = (bPreferred && f_preferred_black(x, y)) || (bWorse && f_worse_black(x, y));
                QCOMPARE(f_rgb(image, x, y), bBlack ? kBlackRgb : kWhiteRgb);
                ++(bPreferred && bWorse ? iBoth : bPreferred ? iPreferredOnly : bWorse ? iWorseOnly : iNone);
            }
        }
        QVERIFY2(iBoth > 1000 && iPreferredOnly > 1000 && iWorseOnly > 1000,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(iBoth).arg(iPreferredOnly).arg(iWorseOnly).arg(iNone)));
    }

    void framesFollowTheirOptions()
    {
        CPlotHost host(vCycle, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.pPlot;
        pPlot->f_init_view();
        pPlot->f_activate();
        QVERIFY(pPlot->f_model().f_recover_at(40, 40));
        pPlot->f_render();
        auto f_frame_pixels = [&] {
            const QImage& image = pPlot->f_image();
            int iCount = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    iCount += f_rgb(image, x, y) == 0x040000u ? 1 : 0;
                }
            }
            return iCount;
        };
        QCOMPARE(f_frame_pixels(), 0);
        const qint64 iKey = pPlot->f_image().cacheKey();
        pPlot->f_set_rw_borders(false); // the value it has: no new image
        QCOMPARE(pPlot->f_image().cacheKey(), iKey);
        pPlot->f_set_rp_frontier(true);
        const int iPreferred = f_frame_pixels();
        QVERIFY2(iPreferred > 400, qPrintable(QString::number(iPreferred)));
        pPlot->f_set_rw_borders(true);
        QVERIFY(f_frame_pixels() > iPreferred);

        // Choices are white circles with a black outline; hiding them clears their place.
        const Selection& sel = vCycle[0];
        const QPoint at(f_value_to_column(70, sel.pass), f_value_to_row(570, sel.hold));
        QVERIFY(f_dark_pixels(pPlot->f_image(), QRect(at - QPoint(3, 3), QSize(7, 7))) >= 6);
        pPlot->f_set_show_selections(false);
        pPlot->f_set_rw_borders(false);
        pPlot->f_set_rp_frontier(false);
        pPlot->f_model().f_clear_recovery();
        pPlot->f_render();
        QCOMPARE(f_dark_pixels(pPlot->f_image(), QRect(at - QPoint(3, 3), QSize(7, 7))), 0);
    }

    void marksStopBelowAFifthOfTheHeight_data()
    {
        QTest::addColumn<int>("iHeight");
        QTest::addColumn<bool>("bHundred");
        QTest::newRow("area 500 high: up to 90") << 640 << false;
        QTest::newRow("area 501 high: up to 100") << 641 << true;
    }

    void marksStopBelowAFifthOfTheHeight()
    {
        QFETCH(int, iHeight);
        QFETCH(bool, bHundred);
        std::vector<Selection> vNone;
        CPlotHost host(vNone, QSize(640, iHeight));
        CRecoverPlotWnd* pPlot = host.pPlot;
        pPlot->f_init_view();
        const QImage& image = pPlot->f_image();
        const int L = 70, B = iHeight - 70;
        const bool bFonts = !QFontDatabase::families().isEmpty();

        // Hold labels right of L - 30, pass labels below B + 5.
        auto f_hold_label = [&](int t) { return f_dark_pixels(image, QRect(L - 30, B - 5 * t - 5, 25, 10)); };
        auto f_pass_label = [&](int t) { return f_dark_pixels(image, QRect(L + 5 * t - 12, B + 5, 25, 10)); };
        if (bFonts) {
            QVERIFY(f_hold_label(90) > 0);
            QVERIFY(f_pass_label(90) > 0);
            QCOMPARE(f_hold_label(100) > 0, bHundred);
            QCOMPARE(f_pass_label(100) > 0, bHundred);
        }
        // Ticks: major 5 pixels, minor 3, to the left of and below the axes.
        QCOMPARE(f_rgb(image, L - 3, B - 475), kBlackRgb);
        QCOMPARE(f_rgb(image, L - 5, B - 450), kBlackRgb);
        QCOMPARE(f_rgb(image, L + 475, B + 3), kBlackRgb);
        QCOMPARE(f_rgb(image, L - 5, B - 500), bHundred ? kBlackRgb : kWhiteRgb);
        QCOMPARE(f_rgb(image, L + 500, B + 5), bHundred ? kBlackRgb : kWhiteRgb);
        // The axes keep their 500 pixels either way.
        QCOMPARE(f_rgb(image, L, B - 499), kBlackRgb);
        QCOMPARE(f_rgb(image, L + 499, B), kBlackRgb);
        // A dotted grey grid line at 90.
        int iGrey = 0;
        for (int x = L + 1; x < L + 500; ++x) {
            iGrey += f_rgb(image, x, B - 450) == 0xC8C8C8u ? 1 : 0;
        }
        QVERIFY2(iGrey > 100 && iGrey < 400, qPrintable(QString::number(iGrey)));
    }

    void consistentPiecesThickOthersDotted()
    {
        CPlotHost host(vOne, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.pPlot;
        pPlot->f_init_view();
        pPlot->f_activate();
        // It crosses the choice's budget line at pass 66.67: a choice left of there makes a cycle
        // with the subject's choice, one right of it does not.
        pPlot->f_model().f_add_set(60, 150);
        const auto& vSets = pPlot->f_model().f_get_sets();
        QCOMPARE(vSets.size(), size_t{1});
        QCOMPARE(vSets[0].vertices.size(), size_t{3});
        QVERIFY(!vSets[0].vertices[0].consistent);
        QVERIFY(vSets[0].vertices[1].consistent);
        pPlot->f_render();
        const QImage& image = pPlot->f_image();

        int iDottedLit = 0, iDotted = 0;
        for (double x = 5; x < 62; x += 0.2) {
            const int c = f_value_to_column(70, x);
            if ((c - 70) % 50 == 0) {
                continue;
            }
            const int r = f_value_to_row(570, 60 - 0.4 * x);
            const int iDark = f_dark_pixels(image, QRect(c, r - 2, 1, 5));
            QVERIFY(iDark <= 1);
            iDottedLit += iDark;
            ++iDotted;
        }
        QVERIFY2(iDottedLit > iDotted / 5 && iDottedLit < iDotted * 4 / 5, qPrintable(QString::number(iDottedLit)));

        for (double x = 72; x < 98; x += 0.2) {
            const int c = f_value_to_column(70, x);
            if ((c - 70) % 50 == 0) {
                continue;
            }
            const int r = f_value_to_row(570, 60 - 0.4 * x);
            QVERIFY2(f_dark_pixels(image, QRect(c, r - 3, 1, 7)) >= 2, qPrintable(QString::number(x)));
        }
    }

    void farCornersStayDrawable()
    {
        std::vector<Selection> vFar{{40, 40, 1e300, 1e300}, {-1e300, 5, 1e9, -1e9}};
        CPlotHost host(vFar, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.pPlot;
        pPlot->f_init_view();
        pPlot->f_activate();
        pPlot->f_model().f_add_set(1e300, 150);
        QVERIFY(pPlot->f_model().f_recover_at(50, 50));
        pPlot->f_set_rw_borders(true);
        pPlot->f_render();
        // The dominated choice's budget set covers the whole window.
        const QImage& image = pPlot->f_image();
        for (const QPoint p : {QPoint(5, 5), QPoint(600, 30), QPoint(300, 630)}) {
            QCOMPARE(f_rgb(image, p.x(), p.y()), f_worse_black(p.x(), p.y()) ? kBlackRgb : kWhiteRgb);
        }
    }

    void clickRecoversAndFillsTheFields()
    {
        f_open(vCycle);
        CRecoverPlotWnd* pPlot = f_plot();
        const PlotRect plot = pPlot->f_plot_rect();
        QVERIFY2(pPlot->width() >= 640 && pPlot->height() >= 641, "the whole grid fits the template's plot");
        QCOMPARE(pDlg->windowTitle(), QStringLiteral("Recover"));
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_HOLD))->text(), QStringLiteral("0"));
        QVERIFY(f_find<QCheckBox>(VARNEXA_OBJECT_NAME(IDC_SHOW_SELECTIONS))->isChecked());
        QVERIFY(!f_find<QCheckBox>(VARNEXA_OBJECT_NAME(IDC_RP_FRONTIER))->isChecked());
        QCOMPARE(f_list_rows(), QStringList());
        QTRY_COMPARE(pDlg->focusWidget(), static_cast<QWidget*>(pPlot));

        QSignalSpy picked(pDlg.get(), &CRecoverDlg::recoverPicked);
        QTest::mouseClick(pPlot, Qt::LeftButton, {}, QPoint(plot.left + 250, plot.bottom - 100));
        QCOMPARE(pPlot->f_model().f_get_test_point(), (ValuePoint{50.0, 20.0}));
        QCOMPARE(picked.count(), 0); // posted: handled after the click
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_HOLD))->text(), QStringLiteral("20"));
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_PASS))->text(), QStringLiteral("50"));
        QVERIFY(pPlot->hasFocus());

        // Left of the hold axis: nothing changes, but the fields are written again.
        f_type(VARNEXA_OBJECT_NAME(IDC_HOLD), QStringLiteral("7"));
        QTest::mouseClick(pPlot, Qt::LeftButton, {}, QPoint(plot.left - 10, plot.bottom - 100));
        QTRY_COMPARE(picked.count(), 2);
        QCOMPARE(pPlot->f_model().f_get_test_point(), (ValuePoint{50.0, 20.0}));
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_HOLD))->text(), QStringLiteral("20"));

        // Clear drops the bundle and keeps the typed amounts.
        f_type(VARNEXA_OBJECT_NAME(IDC_HOLD), QStringLiteral("33"));
        f_click(VARNEXA_OBJECT_NAME(IDC_CLEAR));
        QCOMPARE(pPlot->f_model().f_get_test_point(), (ValuePoint{-1.0, -1.0}));
        QVERIFY(pPlot->f_model().f_get_regions().empty());
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_HOLD))->text(), QStringLiteral("33"));
    }

    void outsideClickBeforeAnyRecoveryWritesMinusOne()
    {
        f_open(vCycle);
        CRecoverPlotWnd* pPlot = f_plot();
        QSignalSpy picked(pDlg.get(), &CRecoverDlg::recoverPicked);
        QTest::mouseClick(pPlot, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_HOLD))->text(), QStringLiteral("-1"));
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_PASS))->text(), QStringLiteral("-1"));
        CModalAnswer answer;
        f_click(VARNEXA_OBJECT_NAME(IDC_RP_FRONTIER));
        QTRY_COMPARE(answer.vTexts, QStringList{"Please enter a number between 0 and 100."});
        // The box shows its tick, the plot stays as it was.
        QVERIFY(f_find<QCheckBox>(VARNEXA_OBJECT_NAME(IDC_RP_FRONTIER))->isChecked());
        QVERIFY(!pPlot->f_rp_frontier());
        QTRY_COMPARE(pDlg->focusWidget(), f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_HOLD)));
    }

    void fieldsReadAsTheFrameworkReadsThem_data()
    {
        QTest::addColumn<QString>("sHold");
        QTest::addColumn<QString>("sPass");
        QTest::addColumn<QString>("sMaxHold");
        QTest::addColumn<QString>("sMessage"); // empty: read, and the test point is (dX, dY)
        QTest::addColumn<QString>("sFocus");
        QTest::addColumn<double>("dX");
        QTest::addColumn<double>("dY");
        const QString sHold = VARNEXA_OBJECT_NAME(IDC_HOLD);
        const QString sPass = VARNEXA_OBJECT_NAME(IDC_PASS);
        const QString sMaxHold = VARNEXA_OBJECT_NAME(IDC_MAX_HOLD);
        const QString sBetween = QStringLiteral("Please enter a number between 0 and 100.");
        const QString sNumber = QStringLiteral("Please enter a number.");
        QTest::newRow("hold 30 pass 70") << "30"
                                         << "70"
                                         << "0"
                                         << ""
                                         << "" << 70.0 << 30.0;
        QTest::newRow("12abc reads as 12") << "12abc"
                                           << "70"
                                           << "0"
                                           << ""
                                           << "" << 70.0 << 12.0;
        QTest::newRow("both bounds taken") << " 1e2"
                                           << "0"
                                           << "0"
                                           << ""
                                           << "" << 0.0 << 100.0;
        QTest::newRow("hold not a number") << "abc"
                                           << "70"
                                           << "0" << sNumber << sHold << -1.0 << -1.0;
        QTest::newRow("hold empty") << ""
                                    << "70"
                                    << "0" << sNumber << sHold << -1.0 << -1.0;
        QTest::newRow("hold above 100") << "100.5"
                                        << "70"
                                        << "0" << sBetween << sHold << -1.0 << -1.0;
        QTest::newRow("pass below 0") << "30"
                                      << "-0.5"
                                      << "0" << sBetween << sPass << -1.0 << -1.0;
        QTest::newRow("max hold not a number") << "30"
                                               << "70"
                                               << "x1" << sNumber << sMaxHold << -1.0 << -1.0;
        QTest::newRow("the first failure stops") << "abc"
                                                 << "-5"
                                                 << "" << sNumber << sHold << -1.0 << -1.0;
    }

    void fieldsReadAsTheFrameworkReadsThem()
    {
        QFETCH(QString, sHold);
        QFETCH(QString, sPass);
        QFETCH(QString, sMaxHold);
        QFETCH(QString, sMessage);
        QFETCH(QString, sFocus);
        QFETCH(double, dX);
        QFETCH(double, dY);
        f_open(vCycle);
        f_type(VARNEXA_OBJECT_NAME(IDC_HOLD), sHold);
        f_type(VARNEXA_OBJECT_NAME(IDC_PASS), sPass);
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_HOLD), sMaxHold);
        QSignalSpy picked(pDlg.get(), &CRecoverDlg::recoverPicked);
        CModalAnswer answer;
        f_click(VARNEXA_OBJECT_NAME(IDC_RECOVER));
        if (sMessage.isEmpty()) {
            QTest::qWait(20);
            QCOMPARE(answer.vTexts, QStringList());
        } else {
            QTRY_COMPARE(answer.vTexts, QStringList{sMessage});
            QTRY_COMPARE(pDlg->focusWidget(), f_find<QWidget>(sFocus));
        }
        QCOMPARE(f_plot()->f_model().f_get_test_point(), (ValuePoint{dX, dY}));
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_HOLD))->text(), sHold); // kept as typed
        QCOMPARE(picked.count(), 0);
    }

    void enterReadsTheFieldsAndCloses()
    {
        f_open(vCycle);
        CRecoverPlotWnd* pPlot = f_plot();
        const PlotRect plot = pPlot->f_plot_rect();

        // On the plot Enter places the bundle and the dialog stays.
        pPlot->setFocus();
        QCursor::setPos(pPlot->mapToGlobal(QPoint(plot.left + 100, plot.bottom - 150)));
        QTest::keyClick(pPlot, Qt::Key_Return);
        QVERIFY(pDlg->isVisible());
        QCOMPARE(pPlot->f_model().f_get_test_point(), (ValuePoint{20.0, 30.0}));

        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_PASS), QStringLiteral("abc"));
        {
            CModalAnswer answer;
            f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_MAX_PASS))->setFocus();
            QTest::keyClick(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_MAX_PASS)), Qt::Key_Return);
            QTRY_COMPARE(answer.vTexts, QStringList{"Please enter a number."});
        }
        QVERIFY(pDlg->isVisible());

        // On a button Enter presses it.
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_PASS), QStringLiteral("40"));
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_HOLD), QStringLiteral("40"));
        auto* pAdd = f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_ADD_SET));
        pAdd->setFocus();
        QTest::keyClick(pAdd, Qt::Key_Return);
        QVERIFY(pDlg->isVisible());
        QCOMPARE(f_list_rows(), QStringList{"  40  |  40  "});

        // Enter in a field closes the dialog once the user agrees to drop the unsaved set.
        bool bAsked = false;
        QTimer::singleShot(0, this, [&] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(pBox);
            bAsked = pBox->objectName() == QStringLiteral("CloseQuestion");
            pBox->button(QMessageBox::Close)->click();
        });
        f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_MAX_PASS))->setFocus();
        QTest::keyClick(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_MAX_PASS)), Qt::Key_Return);
        QVERIFY(bAsked);
        QVERIFY(!pDlg->isVisible());
        QCOMPARE(pDlg->result(), int(QDialog::Accepted));
    }

    void keysMoveTheCrossHairAndActThere()
    {
        f_open(vCycle);
        CRecoverPlotWnd* pPlot = f_plot();
        const PlotRect plot = pPlot->f_plot_rect();
        pPlot->f_set_key_pointer(CRecoverPlotWnd::KeyPointer::CrossHair);
        pPlot->setFocus();
        QCursor::setPos(pPlot->mapToGlobal(QPoint(plot.left + 140, plot.bottom - 60)));
        for (int k = 0; k < 10; ++k) {
            QTest::keyClick(pPlot, Qt::Key_Right);
        }
        QTest::keyClick(pPlot, Qt::Key_Up);
        QTest::keyClick(pPlot, Qt::Key_Down);
        QTest::keyClick(pPlot, Qt::Key_Up);
        QCOMPARE(pPlot->f_cross_hair(), std::optional<QPoint>(QPoint(plot.left + 150, plot.bottom - 61)));
        const QImage shown = pPlot->grab().toImage();
        QCOMPARE(QColor(shown.pixel(plot.left + 150 + 5, plot.bottom - 61)), QColor(0, 0, 255));

        QSignalSpy picked(pDlg.get(), &CRecoverDlg::recoverPicked);
        QTest::keyClick(pPlot, Qt::Key_Enter);
        QTRY_COMPARE(picked.count(), 1);
        QVERIFY(pDlg->isVisible());
        QCOMPARE(pPlot->f_model().f_get_test_point().first, 30.0);
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_HOLD))->text(), QStringLiteral("12.2"));

        // Space highlights the choice nearest to the cross-hair: (70, 30) is within 10 units.
        for (int k = 0; k < 200; ++k) {
            QTest::keyClick(pPlot, Qt::Key_Right);
        }
        for (int k = 0; k < 89; ++k) {
            QTest::keyClick(pPlot, Qt::Key_Up);
        }
        QTest::keyClick(pPlot, Qt::Key_Space);
        const Selection& sel = vCycle[0];
        QCOMPARE(pPlot->f_highlight(),
                 std::optional<PlotHighlight>(
                     PlotHighlight{f_value_to_column(plot.left, sel.maxPass), f_value_to_row(plot.bottom, sel.maxHold),
                                   f_value_to_column(plot.left, sel.pass), f_value_to_row(plot.bottom, sel.hold)}));

        // Moving the mouse hands the keys back to the pointer.
        QTest::mouseMove(pPlot, QPoint(plot.left + 10, plot.bottom - 10));
        QTRY_VERIFY(!pPlot->f_cross_hair());
    }

    void arrowKeysMoveThePointerWhereThePlatformCan()
    {
        f_open(vCycle);
        CRecoverPlotWnd* pPlot = f_plot();
        pPlot->f_set_key_pointer(CRecoverPlotWnd::KeyPointer::Warp);
        pPlot->setFocus();
        const QPoint start = pPlot->mapToGlobal(QPoint(200, 300));
        QCursor::setPos(start);
        if (QCursor::pos() != start) {
            QSKIP("this platform keeps no pointer position");
        }
        QTest::keyClick(pPlot, Qt::Key_Right);
        QCOMPARE(QCursor::pos(), start + QPoint(1, 0));
        QTest::keyClick(pPlot, Qt::Key_Up);
        QCOMPARE(QCursor::pos(), start + QPoint(1, -1));
        QVERIFY(!pPlot->f_cross_hair());
    }

    void rightClickHighlightsTheNearestChoice()
    {
        f_open(vCycle);
        CRecoverPlotWnd* pPlot = f_plot();
        const PlotRect plot = pPlot->f_plot_rect();
        const Selection& sel = vCycle[1]; // hold 48, pass 30
        const QPoint near(f_value_to_column(plot.left, 34.0), f_value_to_row(plot.bottom, 50.0));
        QTest::mouseClick(pPlot, Qt::RightButton, {}, near);
        const PlotHighlight expected{f_value_to_column(plot.left, sel.maxPass),
                                     f_value_to_row(plot.bottom, sel.maxHold), f_value_to_column(plot.left, sel.pass),
                                     f_value_to_row(plot.bottom, sel.hold)};
        QCOMPARE(pPlot->f_highlight(), std::optional<PlotHighlight>(expected));
        // Drawn on screen only: the guide from the hold axis to the choice.
        const QImage shown = pPlot->grab().toImage();
        const int x = plot.left + 20; // between grid lines
        QCOMPARE(f_rgb(pPlot->f_image(), x, expected.cy), kWhiteRgb);
        QCOMPARE(f_rgb(shown, x, expected.cy), kBlackRgb);
        QVERIFY(pPlot->f_image().pixel(x, expected.cy) != shown.pixel(x, expected.cy));

        // 12 units from every choice: off again.
        QTest::mouseClick(pPlot, Qt::RightButton, {},
                          QPoint(f_value_to_column(plot.left, 30.0), f_value_to_row(plot.bottom, 90.0)));
        QCOMPARE(pPlot->f_highlight(), std::nullopt);
    }

    void optionsRedrawOnlyOnChange()
    {
        f_open(vCycle);
        CRecoverPlotWnd* pPlot = f_plot();
        const qint64 iFirst = pPlot->f_image().cacheKey();
        f_click(VARNEXA_OBJECT_NAME(IDC_SHOW_SELECTIONS));
        QVERIFY(!pPlot->f_show_selections());
        const qint64 iSecond = pPlot->f_image().cacheKey();
        QVERIFY(iSecond != iFirst);
        f_click(VARNEXA_OBJECT_NAME(IDC_RW_BORDERS));
        QVERIFY(pPlot->f_rw_borders());
        f_click(VARNEXA_OBJECT_NAME(IDC_RP_FRONTIER));
        QVERIFY(pPlot->f_rp_frontier());
        const qint64 iThird = pPlot->f_image().cacheKey();
        pPlot->f_set_rp_frontier(true);
        QCOMPARE(pPlot->f_image().cacheKey(), iThird);
    }

    // The option draws the recovered utility's level set through the test bundle over the areas,
    // follows the next bundle, and the titles say when exact V's choices were dropped for it.
    void indifferenceCurveDrawsThroughTheTestBundle_data()
    {
        QTest::addColumn<bool>("bCycle");
        QTest::addColumn<QString>("sNote");
        const AfriatOutcome dropped = f_plot_utility(vCycle);
        QCOMPARE(dropped.vDropped.size(), size_t{1});
        QTest::newRow("FailingUserDropsExactV")
            << true << QStringLiteral("indifference curve without exact V's choice %1").arg(dropped.vDropped[0] + 1);
        QTest::newRow("PassingUser") << false << QStringLiteral("indifference curve");
    }

    void indifferenceCurveDrawsThroughTheTestBundle()
    {
        QFETCH(bool, bCycle);
        QFETCH(QString, sNote);
        f_open(bCycle ? vCycle : vOne);
        pDlg->f_set_user(QStringLiteral("7"));
        CRecoverPlotWnd* pPlot = f_plot();
        const PlotRect plot = pPlot->f_plot_rect();
        const auto f_curve_pixels = [&] {
            const QImage image = pPlot->f_image().convertToFormat(QImage::Format_RGB32);
            int iCount = 0;
            for (int y = plot.top; y <= plot.bottom; ++y) {
                for (int x = plot.left; x <= plot.right; ++x) {
                    // The curve's blue, antialiased: nothing else in the plot has colour.
                    const QRgb rgb = f_rgb(image, x, y);
                    iCount += qBlue(rgb) > 150 && qRed(rgb) < 100;
                }
            }
            return iCount;
        };
        QTest::mouseClick(pPlot, Qt::LeftButton, {}, QPoint(plot.left + 5 * 40, plot.bottom - 5 * 40));
        QCOMPARE(pPlot->f_model().f_get_test_point(), (ValuePoint{40.0, 40.0}));
        QCOMPARE(f_curve_pixels(), 0);
        QVERIFY(pPlot->f_curve_points().empty());

        f_click(VARNEXA_OBJECT_NAME(IDC_INDIFFERENCE_CURVE));
        QVERIFY(pPlot->f_indifference_curve());
        const std::vector<ValuePoint> vCurve = pPlot->f_curve_points();
        QVERIFY(vCurve.size() >= 2);
        QVERIFY(f_curve_pixels() > 100);
        // The bundle itself lies on its curve: a corner at its pass or a segment across it.
        bool bThrough = false;
        for (size_t k = 0; k + 1 < vCurve.size(); ++k) {
            const auto [x0, y0] = vCurve[k];
            const auto [x1, y1] = vCurve[k + 1];
            if (x0 <= 40.0 && 40.0 <= x1) {
                bThrough = std::abs(y0 + (y1 - y0) * (40.0 - x0) / (x1 - x0) - 40.0) < 1e-9;
            }
        }
        QVERIFY(bThrough);
        QCOMPARE(CRecoverFigure(*pPlot).f_title(), QStringLiteral("User 7, GARP, confidence 0, ") + sNote);
        QCOMPARE(pDlg->windowTitle(), QStringLiteral("Recover: user 7 (%1)").arg(sNote));

        // The next bundle has its own curve; off, the curve and the note go.
        QTest::mouseClick(pPlot, Qt::LeftButton, {}, QPoint(plot.left + 5 * 70, plot.bottom - 5 * 60));
        QVERIFY(pPlot->f_curve_points() != vCurve);
        f_click(VARNEXA_OBJECT_NAME(IDC_INDIFFERENCE_CURVE));
        QVERIFY(pPlot->f_curve_points().empty());
        QCOMPARE(f_curve_pixels(), 0);
        QCOMPARE(pDlg->windowTitle(), QStringLiteral("Recover: user 7"));
    }

    void deletesTheSelectedRowsSets()
    {
        f_open(vOne);
        f_add_set(QStringLiteral("40"), QStringLiteral("60"));
        f_add_set(QStringLiteral("50"), QStringLiteral("50"));
        f_add_set(QStringLiteral("70"), QStringLiteral("30"));
        QCOMPARE(f_list_rows(), (QStringList{"  40  |  60  ", "  50  |  50  ", "  70  |  30  "}));
        f_select_rows({0, 2});
        f_click(VARNEXA_OBJECT_NAME(IDC_DELETE_SET));
        QCOMPARE(f_list_rows(), QStringList{"  50  |  50  "});
        QCOMPARE(f_plot()->f_model().f_get_set_limits(), (std::vector<std::pair<double, double>>{{50, 50}}));

        // A limit of 0 adds nothing.
        f_add_set(QStringLiteral("0"), QStringLiteral("30"));
        QCOMPARE(f_list_rows(), QStringList{"  50  |  50  "});
        f_click(VARNEXA_OBJECT_NAME(IDC_DELETE_ALL_SETS));
        QCOMPARE(f_list_rows(), QStringList());
    }

    // Deleting by position gives what deleting the same sets one by one in ascending row order
    // gives: each time the last set moves into the gap.
    void deletesInTheOrderOfOneByOne_data()
    {
        QTest::addColumn<std::vector<int>>("vRows");
        QTest::newRow("1 and 3") << std::vector<int>{0, 2};
        QTest::newRow("2, 4 and 5") << std::vector<int>{1, 3, 4};
        QTest::newRow("first and last") << std::vector<int>{0, 4};
        QTest::newRow("the last") << std::vector<int>{4};
        QTest::newRow("all") << std::vector<int>{0, 1, 2, 3, 4};
        QTest::newRow("ctrl-clicked from below") << std::vector<int>{3, 1, 0};
    }

    void deletesInTheOrderOfOneByOne()
    {
        QFETCH(std::vector<int>, vRows);
        f_open(vOne);
        const std::vector<std::pair<double, double>> vLimits{{10, 90}, {20, 80}, {30, 70}, {40, 60}, {55, 45}};
        RecoveryModel reference(vOne, AnalyzerMode::Garp, 0.0);
        reference.f_compute_baseline();
        for (const auto& [a, b] : vLimits) {
            f_add_set(QString::number(a), QString::number(b));
            reference.f_add_set(a, b);
        }
        f_select_rows(vRows);
        std::sort(vRows.begin(), vRows.end());
        for (const int row : vRows) {
            reference.f_delete_set(vLimits[static_cast<size_t>(row)].first, vLimits[static_cast<size_t>(row)].second);
        }
        f_click(VARNEXA_OBJECT_NAME(IDC_DELETE_SET));
        QCOMPARE(f_plot()->f_model().f_get_set_limits(), reference.f_get_set_limits());
        QVERIFY(f_plot()->f_model().f_get_sets() == reference.f_get_sets());
        QCOMPARE(f_list_rows().size(), static_cast<qsizetype>(vLimits.size() - vRows.size()));
    }

    void setWithSevenDecimalsCanBeDeleted()
    {
        f_open(vOne);
        f_add_set(QStringLiteral("33.3333333"), QStringLiteral("50"));
        QCOMPARE(f_list_rows(), QStringList{"  33.3333  |  50  "});
        QCOMPARE(f_plot()->f_model().f_get_set_limits(), (std::vector<std::pair<double, double>>{{33.3333333, 50}}));
        f_select_rows({0});
        f_click(VARNEXA_OBJECT_NAME(IDC_DELETE_SET));
        QCOMPARE(f_list_rows(), QStringList());
        QVERIFY(f_plot()->f_model().f_get_sets().empty());
    }

    void clearKeepsTheSets()
    {
        f_open(vOne);
        f_add_set(QStringLiteral("40"), QStringLiteral("60"));
        f_type(VARNEXA_OBJECT_NAME(IDC_HOLD), QStringLiteral("30"));
        f_type(VARNEXA_OBJECT_NAME(IDC_PASS), QStringLiteral("70"));
        f_click(VARNEXA_OBJECT_NAME(IDC_RECOVER));
        f_click(VARNEXA_OBJECT_NAME(IDC_CLEAR));
        QCOMPARE(f_list_rows(), QStringList{"  40  |  60  "});
        QCOMPARE(f_plot()->f_model().f_get_test_point(), (ValuePoint{-1.0, -1.0}));
    }

    void savesThePlotAsPngAndSvg()
    {
        f_open(vCycle);
        CRecoverPlotWnd* pPlot = f_plot();
        const PlotRect plot = pPlot->f_plot_rect();
        QTest::mouseClick(pPlot, Qt::LeftButton, {}, QPoint(plot.left + 200, plot.bottom - 200));
        QTemporaryDir dir;

        // A right click in the margin offers the menu.
        platform.sNextName = dir.filePath(QStringLiteral("plot"));
        bool bFound = false;
        f_choose_in_next_menu(QStringLiteral("Save Plot..."), &bFound);
        QTest::mouseClick(pPlot, Qt::RightButton, {}, QPoint(10, 10));
        QVERIFY(bFound);
        QVERIFY(platform.lastRequest.bSave);
        QCOMPARE(platform.lastRequest.sFilter, QStringLiteral("PNG Image (*.png)|*.png|SVG Image (*.svg)|*.svg||"));
        QCOMPARE(platform.lastRequest.sDefaultExt, QStringLiteral("png"));
        // The figure: the square and its margins, one pixel more height for the label 100, a
        // title, the axis names and the legend below.
        const CRecoverFigure figure(*pPlot);
        const QImage png(dir.filePath(QStringLiteral("plot.png")));
        QCOMPARE(png.size(), figure.f_size());
        QCOMPARE(png.width(), 640);
        QVERIFY(png.height() > 641);
        QCOMPARE(png.convertToFormat(QImage::Format_RGB32), figure.f_image(1));
        QCOMPARE(figure.f_title(), QStringLiteral("GARP, confidence 0"));
        QVERIFY2(f_dark_pixels(png, QRect(0, 0, 640, 40)) > 20, "the title");
        QVERIFY2(f_dark_pixels(png, QRect(0, 70, 40, 500)) > 10, "the name of the hold axis");
        QVERIFY2(f_dark_pixels(png, QRect(70, 593, 500, 20)) > 10, "the name of the pass axis");
        QVERIFY2(f_dark_pixels(png, QRect(0, 619, 640, png.height() - 619)) > 50, "the legend");

        // For print: three times as many pixels across and down.
        platform.sNextName = dir.filePath(QStringLiteral("print"));
        f_choose_in_next_menu(QStringLiteral("Save Plot for Print (PNG, 3x)..."), &bFound);
        QTest::mouseClick(pPlot, Qt::RightButton, {}, QPoint(10, 10));
        QVERIFY(bFound);
        QCOMPARE(QImage(dir.filePath(QStringLiteral("print.png"))).size(), 3 * figure.f_size());

        // Shift+F10 on the plot, and a name that asks for SVG.
        platform.sNextName = dir.filePath(QStringLiteral("plot.svg"));
        f_choose_in_next_menu(QStringLiteral("Save Plot..."), &bFound);
        QTest::keyClick(pPlot, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(bFound);
        QFile svg(dir.filePath(QStringLiteral("plot.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        QVERIFY(text.contains("<svg"));
        QVERIFY2(!text.contains("<image"), "no bitmap anywhere");
        QVERIFY2(!text.contains("<pattern"), "hatches are lines of their own");
        QVERIFY(text.contains("<path"));
        QVERIFY(text.contains("stroke-dasharray") || text.contains("stroke-dash")); // dotted grid
        QVERIFY(text.contains(">Hold<") && text.contains(">Pass<"));
        QVERIFY(text.contains(figure.f_title().toUtf8()));
        for (const CRecoverFigure::LegendEntry& entry : figure.f_legend()) {
            QVERIFY2(text.contains(">" + entry.text.toUtf8() + "<"), qPrintable(entry.text));
        }
        QSvgRenderer renderer(svg.fileName());
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), figure.f_size()));

        // The keyboard's menu key opens the same menu.
        platform.lastRequest = {};
        platform.sNextName.clear(); // the file dialog is cancelled
        f_choose_in_next_menu(QStringLiteral("Save Plot..."), &bFound);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(20, 20), pPlot->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(pPlot, &event);
        QVERIFY(bFound);
        QVERIFY(platform.lastRequest.bSave);

        // A file that cannot be written says so.
        platform.sNextName = dir.filePath(QStringLiteral("no/such/folder/plot.png"));
        CModalAnswer answer;
        pPlot->f_on_save_plot();
        QTRY_COMPARE(answer.vTexts, QStringList{"Could not save the plot to " + platform.sNextName});
    }

    void screenNamesTheAxes()
    {
        CPlotHost host(vOne, QSize(640, 640));
        host.pPlot->f_init_view();
        const QImage& image = host.pPlot->f_image();
        QVERIFY2(f_dark_pixels(image, QRect(70, 570 + 22, 500, 20)) > 10, "Pass under the pass axis' labels");
        QVERIFY2(f_dark_pixels(image, QRect(0, 70, 24, 500)) > 10, "Hold left of the hold axis' labels");
    }

    // One entry per kind of mark the figure shows; the saved SVG holds the texts.
    void legendNamesWhatTheFigureShows_data()
    {
        QTest::addColumn<bool>("bTest");
        QTest::addColumn<bool>("bChoices");
        QTest::addColumn<double>("dMaxHold"); // a hypothetical set, none when 0
        QTest::addColumn<double>("dMaxPass");
        QTest::addColumn<QStringList>("vTexts");
        QTest::addColumn<int>("iPlotSide"); // the plot window's
        const QString sConsistent = QStringLiteral("Hypothetical budget: a choice here is consistent");
        const QString sInconsistent = QStringLiteral("Hypothetical budget: a choice here is inconsistent");
        const QStringList vAll{"Revealed preferred", "Revealed worse", "Test bundle", sConsistent, sInconsistent};
        QTest::newRow("NothingPlaced") << false << true << 0.0 << 0.0 << QStringList{"Choices"} << 640;
        QTest::newRow("NothingShown") << false << false << 0.0 << 0.0 << QStringList{} << 640;
        QTest::newRow("TestBundle") << true << true << 0.0 << 0.0
                                    << QStringList{"Revealed preferred", "Revealed worse", "Choices", "Test bundle"}
                                    << 640;
        QTest::newRow("InsideTheBudget") << false << true << 20.0 << 20.0 << QStringList{"Choices", sConsistent} << 640;
        QTest::newRow("CrossingTheBudget") << true << false << 60.0 << 150.0 << vAll << 640;
        // The smallest plot: the figure widens to its longest entry.
        QTest::newRow("SmallestPlot") << true << false << 60.0 << 150.0 << vAll << CRecoverPlotWnd::kMinimumSide;
    }

    void legendNamesWhatTheFigureShows()
    {
        QFETCH(bool, bTest);
        QFETCH(bool, bChoices);
        QFETCH(double, dMaxHold);
        QFETCH(double, dMaxPass);
        QFETCH(QStringList, vTexts);
        QFETCH(int, iPlotSide);
        CPlotHost host(vOne, QSize(iPlotSide, iPlotSide));
        CRecoverPlotWnd* pPlot = host.f_active(bTest);
        QVERIFY(pPlot);
        pPlot->f_set_show_selections(bChoices);
        if (dMaxHold > 0) {
            pPlot->f_model().f_add_set(dMaxHold, dMaxPass);
        }
        pPlot->f_render();
        const CRecoverFigure figure(*pPlot);
        QStringList vShown;
        for (const CRecoverFigure::LegendEntry& entry : figure.f_legend()) {
            vShown << entry.text;
        }
        QCOMPARE(vShown, vTexts);
        // Without a legend the figure is the square and its margins alone.
        QCOMPARE(figure.f_size().height() > iPlotSide + 1, !vTexts.isEmpty());
        // No text runs off the right edge.
        const QImage image = figure.f_image(1);
        QVERIFY(image.width() >= iPlotSide);
        QCOMPARE(f_dark_pixels(image, QRect(image.width() - 4, 0, 4, image.height())), 0);
        const QByteArray svg = figure.f_svg();
        for (const QString& sText : vTexts) {
            QVERIFY2(svg.contains(">" + sText.toUtf8() + "<"), qPrintable(sText));
        }
    }

    // Hundreds of budget triangles make the area revealed worse: the SVG holds each kind of area
    // as one filled outline and one path of hatch lines (and the legend's swatch), not a shape
    // per triangle, which would take a viewer seconds to draw at a large zoom.
    void svgHoldsOnePathPerKindOfArea()
    {
        std::mt19937_64 rng(0x5eed0000 + 400);
        std::uniform_real_distribution<double> limit(20.0, 100.0), share(0.0, 1.0);
        std::vector<Selection> vMany;
        for (int i = 0; i < 400; ++i) {
            const double dMaxHold = limit(rng), dMaxPass = limit(rng);
            const double dPass = dMaxPass * share(rng);
            vMany.push_back({dMaxHold - dMaxHold * (dPass / dMaxPass), dPass, dMaxHold, dMaxPass});
        }
        CPlotHost host(vMany, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.f_active(true);
        QVERIFY(pPlot);
        QVERIFY(pPlot->f_model().f_get_regions().size() > 100);
        const QByteArray svg = CRecoverFigure(*pPlot).f_svg();
        QVERIFY2(svg.count("<path") <= 12, qPrintable(QString::number(svg.count("<path"))));
        // The print colours: the area's fill and hatch, and the legend's swatch of each.
        QCOMPARE(svg.count("fill=\"#cfe2f3\""), 2);
        QCOMPARE(svg.count("fill=\"#f0a050\""), 2);
        QCOMPARE(svg.count("stroke=\"#1f4e79\""), 2);
        QCOMPARE(svg.count("stroke=\"#7f2704\""), 2);
    }

    // The print PNG is the figure drawn again at three times the size: edges, hatch lines and
    // texts fall between the screen's pixels, where an enlarged image repeats each pixel 3 x 3.
    void printFigureIsDrawnNotEnlarged()
    {
        CPlotHost host(vCycle, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.f_active(true);
        QVERIFY(pPlot);
        pPlot->f_model().f_add_set(60, 150);
        pPlot->f_render();
        const CRecoverFigure figure(*pPlot);
        const QImage single = figure.f_image(1);
        const QImage print = figure.f_image(CRecoverPlotWnd::kPrintScale);
        QCOMPARE(print.size(), 3 * single.size());
        QVERIFY(print != single.scaled(print.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
        // Inside the area revealed preferred, between grid lines and away from every mark: only
        // the area's own drawing, whose hatch lines cross the blocks of the enlarged pixels.
        const QRect patch(QPoint(f_value_to_column(70, 81), f_value_to_row(571, 89)) * 3,
                          QPoint(f_value_to_column(70, 89), f_value_to_row(571, 81)) * 3);
        int iMixed = 0, iBlocks = 0;
        for (int y = patch.top(); y + 3 <= patch.bottom(); y += 3) {
            for (int x = patch.left(); x + 3 <= patch.right(); x += 3, ++iBlocks) {
                bool bSame = true;
                for (int k = 0; k < 9 && bSame; ++k) {
                    bSame = print.pixel(x + k % 3, y + k / 3) == print.pixel(x, y);
                }
                iMixed += bSame ? 0 : 1;
            }
        }
        QVERIFY2(iMixed > iBlocks / 10, qPrintable(QStringLiteral("%1 of %2").arg(iMixed).arg(iBlocks)));
    }

    // The two areas differ in grey, not in hue alone, at every scale of the PNG and the SVG.
    void areasDifferInGreyAtEveryScale_data()
    {
        QTest::addColumn<bool>("bSvg");
        QTest::addColumn<double>("dScale");
        QTest::newRow("Png1") << false << 1.0;
        QTest::newRow("Png3") << false << 3.0;
        QTest::newRow("Svg1") << true << 1.0;
        QTest::newRow("Svg1.5") << true << 1.5;
        QTest::newRow("Svg4") << true << 4.0;
    }

    void areasDifferInGreyAtEveryScale()
    {
        QFETCH(bool, bSvg);
        QFETCH(double, dScale);
        CPlotHost host(vOne, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.f_active(true);
        QVERIFY(pPlot);
        pPlot->f_set_show_selections(false);
        const CRecoverFigure figure(*pPlot);
        QImage image;
        if (bSvg) {
            QSvgRenderer renderer(figure.f_svg());
            image = QImage((QSizeF(figure.f_size()) * dScale).toSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            renderer.render(&painter);
        } else {
            image = figure.f_image(static_cast<int>(dScale));
        }
        // Mean grey of a patch of 10 by 10 units: above-right of the test bundle (40, 40) lies
        // only the area revealed preferred, below-left of it only the area revealed worse.
        auto f_mean_grey = [&](double x0, double y0) {
            const QRect box(QPoint(f_value_to_column(70, x0), f_value_to_row(571, y0 + 10)) * dScale,
                            QPoint(f_value_to_column(70, x0 + 10), f_value_to_row(571, y0)) * dScale);
            double dSum = 0.0;
            for (int y = box.top(); y < box.bottom(); ++y) {
                for (int x = box.left(); x < box.right(); ++x) {
                    dSum += qGray(image.pixel(x, y));
                }
            }
            return dSum / (box.width() - 1) / (box.height() - 1);
        };
        const double dPreferred = f_mean_grey(82, 82);
        const double dWorse = f_mean_grey(12, 12);
        QVERIFY2(dPreferred - dWorse > 30, qPrintable(QStringLiteral("%1 %2").arg(dPreferred).arg(dWorse)));
        QVERIFY2(dWorse < 235, "the worse area is not white");
    }

    // On a screen of more pixels than points each pixel of a pattern is a whole number of screen
    // pixels (1.5 rounds to 2), so the lines and the checks stay what they are, only coarser.
    void screenPatternsStayWholeOnDenserScreens_data()
    {
        QTest::addColumn<double>("dRatio");
        QTest::addColumn<int>("iPixels"); // screen pixels a pattern pixel
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("2") << 2.0 << 2;
        QTest::newRow("3") << 3.0 << 3;
    }

    void screenPatternsStayWholeOnDenserScreens()
    {
        QFETCH(double, dRatio);
        QFETCH(int, iPixels);
        CPlotHost host(vOne, QSize(640, 640));
        CRecoverPlotWnd* pPlot = host.f_active(true);
        QVERIFY(pPlot);
        const QImage image = pPlot->f_draw_regions(pPlot->size(), pPlot->f_plot_rect(), nullptr, dRatio);
        QCOMPARE(image.size(), (QSizeF(pPlot->size()) * dRatio).toSize());
        // Above-right of the test bundle (40, 40) only the area revealed preferred, below-left
        // only the area revealed worse: pattern A's diagonals and pattern B's checks.
        auto f_check = [&](double x0, double y0, int iModulus, int iBlackAt) {
            const PlotRect plot = pPlot->f_plot_rect();
            const QRect box(QPoint(f_value_to_column(plot.left, x0), f_value_to_row(plot.bottom, y0 + 10)) * dRatio,
                            QPoint(f_value_to_column(plot.left, x0 + 10), f_value_to_row(plot.bottom, y0)) * dRatio);
            for (int y = box.top(); y < box.bottom(); ++y) {
                for (int x = box.left(); x < box.right(); ++x) {
                    const bool bBlack = (x / iPixels + y / iPixels) % iModulus == iBlackAt;
                    if ((qGray(image.pixel(x, y)) < 128) != bBlack) {
                        return QStringLiteral("pixel (%1, %2)").arg(x).arg(y);
                    }
                }
            }
            return QString();
        };
        const QString sPreferred = f_check(82, 82, 3, 2);
        QVERIFY2(sPreferred.isEmpty(), qPrintable(sPreferred));
        const QString sWorse = f_check(12, 12, 2, 1);
        QVERIFY2(sWorse.isEmpty(), qPrintable(sWorse));
    }

    void closingAsksWhileSetsAreNotInASavedPlot()
    {
        f_open(vCycle);
        // Nothing to lose: Escape closes at once.
        QTest::keyClick(pDlg.get(), Qt::Key_Escape);
        QVERIFY(!pDlg->isVisible());

        f_open(vCycle);
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_HOLD), QStringLiteral("40"));
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_PASS), QStringLiteral("60"));
        f_click(VARNEXA_OBJECT_NAME(IDC_ADD_SET));
        QVERIFY(f_plot()->f_has_unsaved_sets());
        // Enter in a field would drop the set: one question, and Cancel keeps the dialog.
        QString sAsked;
        QTimer::singleShot(0, this, [&] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(pBox);
            QCOMPARE(pBox->objectName(), QStringLiteral("CloseQuestion"));
            sAsked = pBox->text();
            pBox->button(QMessageBox::Cancel)->click();
        });
        f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_MAX_PASS))->setFocus();
        QTest::keyClick(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_MAX_PASS)), Qt::Key_Return);
        QCOMPARE(sAsked, QStringLiteral("The budget sets have not been saved in a plot. Close anyway?"));
        QVERIFY(pDlg->isVisible());

        // Saved in a plot, the sets close without a question.
        QTemporaryDir dir;
        QVERIFY(f_plot()->f_save_plot(dir.filePath(QStringLiteral("sets.svg"))));
        QVERIFY(!f_plot()->f_has_unsaved_sets());
        QTest::keyClick(pDlg.get(), Qt::Key_Escape);
        QVERIFY(!pDlg->isVisible());
    }

    // What counts is the sets since the last save, not how many there are: three saved, one
    // deleted and another added is a change to ask about.
    void closingAsksAfterTheSetsChangedSinceTheSave()
    {
        f_open(vCycle);
        for (const auto& [sHold, sPass] : {std::pair{"40", "60"}, std::pair{"50", "50"}, std::pair{"70", "30"}}) {
            f_type(VARNEXA_OBJECT_NAME(IDC_MAX_HOLD), QString::fromLatin1(sHold));
            f_type(VARNEXA_OBJECT_NAME(IDC_MAX_PASS), QString::fromLatin1(sPass));
            f_click(VARNEXA_OBJECT_NAME(IDC_ADD_SET));
        }
        QCOMPARE(f_plot()->f_model().f_get_sets().size(), size_t{3});
        QTemporaryDir dir;
        QVERIFY(f_plot()->f_save_plot(dir.filePath(QStringLiteral("sets.svg"))));
        QVERIFY(!f_plot()->f_has_unsaved_sets());
        f_plot()->f_model().f_delete_set(50, 50);
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_HOLD), QStringLiteral("80"));
        f_type(VARNEXA_OBJECT_NAME(IDC_MAX_PASS), QStringLiteral("20"));
        f_click(VARNEXA_OBJECT_NAME(IDC_ADD_SET));
        QCOMPARE(f_plot()->f_model().f_get_sets().size(), size_t{3});
        QVERIFY(f_plot()->f_has_unsaved_sets());
        QString sAsked;
        f_answer_close_question(this, QMessageBox::Cancel, &sAsked);
        QTest::keyClick(pDlg.get(), Qt::Key_Escape);
        QCOMPARE(sAsked, QStringLiteral("The budget sets have not been saved in a plot. Close anyway?"));
        QVERIFY(pDlg->isVisible());
        // Back to the saved sets: nothing to lose.
        f_plot()->f_model().f_delete_set(80, 20);
        f_plot()->f_model().f_add_set(50, 50);
        QVERIFY(!f_plot()->f_has_unsaved_sets());
    }

    void titleNamesTheUser()
    {
        QString sTitle;
        QTimer::singleShot(0, this, [&] {
            auto* pRecover = qobject_cast<CRecoverDlg*>(QApplication::activeModalWidget());
            QVERIFY(pRecover);
            sTitle = pRecover->windowTitle();
            QCOMPARE(CRecoverFigure(*pRecover->f_plot()).f_title(), QStringLiteral("User 17, SARP, confidence 0.95"));
            QTest::keyClick(pRecover, Qt::Key_Escape);
        });
        QWidget owner;
        f_run_recover_dialog(&owner, platform, vCycle, AnalyzerMode::Sarp, 0.95, QStringLiteral("17"));
        QCOMPARE(sTitle, QStringLiteral("Recover: user 17"));
    }

    void handOffRunsTheDialogModally()
    {
        QString sTitle;
        int iChoices = -1;
        QTimer::singleShot(0, this, [&] {
            auto* pRecover = qobject_cast<CRecoverDlg*>(QApplication::activeModalWidget());
            QVERIFY(pRecover);
            sTitle = pRecover->windowTitle();
            iChoices = static_cast<int>(pRecover->f_plot()->f_model().f_get_selections().size());
            QVERIFY(pRecover->f_plot()->f_is_active());
            QTest::keyClick(pRecover, Qt::Key_Escape);
        });
        QWidget owner;
        f_run_recover_dialog(&owner, platform, vCycle, AnalyzerMode::Sarp, 0.0);
        QCOMPARE(sTitle, QStringLiteral("Recover"));
        QCOMPARE(iChoices, 3);
    }
};

QTEST_MAIN(TestRecoverDlg)
#include "TestRecoverDlg.moc"
