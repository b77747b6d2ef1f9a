// Every window at its least size on a 1024 x 768 screen, run once at 96 and once at 144 dots per
// inch (the offscreen platform's screen file sets the resolution): the window opens inside the
// screen's available area, no two controls overlap, each lies inside the window and none is
// narrower or lower than it needs to show itself whole.
#include "WindowTestSupport.h"
#include "ui/CDetailsDlg.h"
#include "ui/CHistogramChartWnd.h"
#include "ui/CMainDlg.h"
#include "ui/CPowerDlg.h"
#include "ui/CRandomStatsDlg.h"
#include "ui/CRecoverDlg.h"
#include "ui/RandomStatsIds.h"

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QTest>

#include <functional>
#include <memory>

using namespace varnexa;
using namespace varnexa::ui;
using namespace varnexa::ui::testing;

namespace {

// The controls of a window: every visible widget that is not a mere container (a group box or a
// plain frame is looked into instead), and nothing inside a control.
void f_collect_controls(QWidget* pParent, std::vector<QWidget*>& vControls)
{
    for (QWidget* p : pParent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (p->isWindow() || !p->isVisibleTo(pParent->window()) || qobject_cast<QSizeGrip*>(p)) {
            continue;
        }
        const bool bContainer = qobject_cast<QGroupBox*>(p) || (p->metaObject() == &QFrame::staticMetaObject)
            || (p->metaObject() == &QWidget::staticMetaObject);
        if (bContainer) {
            f_collect_controls(p, vControls);
        } else {
            vControls.push_back(p);
        }
    }
}

QString f_name(const QWidget* p)
{
    QString s = QString::fromLatin1(p->metaObject()->className());
    if (!p->objectName().isEmpty()) {
        s += QLatin1Char(' ') + p->objectName();
    }
    if (const QVariant text = p->property("text"); text.isValid() && !text.toString().isEmpty()) {
        s += QStringLiteral(" \"") + text.toString() + QLatin1Char('"');
    }
    return s;
}

} // namespace

class TestWindowsFit : public QObject
{
    Q_OBJECT

    CFakePlatform platform;
    std::vector<Selection> vSel{{5, 5, 10, 10}, {30, 70, 100, 100}, {48, 30, 60, 150}};

    // Opens the window, checks it fits the screen, shrinks it to its least size and checks its
    // controls there.
    void f_check(QWidget* pWindow)
    {
        pWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(pWindow));
        const QRect avail = pWindow->screen()->availableGeometry();
        QVERIFY2(avail.contains(pWindow->geometry()),
                 qPrintable(QStringLiteral("%1 opens at %2,%3 %4x%5 on a screen of %6x%7")
                                .arg(pWindow->objectName())
                                .arg(pWindow->x())
                                .arg(pWindow->y())
                                .arg(pWindow->width())
                                .arg(pWindow->height())
                                .arg(avail.width())
                                .arg(avail.height())));
        QSize least = pWindow->minimumSize();
        if (pWindow->layout()) {
            least = least.expandedTo(pWindow->layout()->totalMinimumSize());
        }
        pWindow->resize(least);
        if (pWindow->layout()) {
            pWindow->layout()->activate();
        }
        QCoreApplication::processEvents();
        QCOMPARE(pWindow->size(), least);

        std::vector<QWidget*> vControls;
        f_collect_controls(pWindow, vControls);
        QVERIFY(!vControls.empty());
        const QRect window = pWindow->rect();
        std::vector<QRect> vRects;
        for (QWidget* p : vControls) {
            const QRect r(p->mapTo(pWindow, QPoint(0, 0)), p->size());
            vRects.push_back(r);
            QVERIFY2(window.contains(r), qPrintable(f_name(p) + QStringLiteral(" leaves the window")));
            const QSize need = p->minimumSizeHint().expandedTo(p->minimumSize());
            if (!qobject_cast<QAbstractScrollArea*>(p) && !qobject_cast<QMenuBar*>(p)) {
                QVERIFY2(r.width() >= need.width() && r.height() >= need.height(),
                         qPrintable(f_name(p)
                                    + QStringLiteral(" is cut: %1x%2 of %3x%4")
                                          .arg(r.width())
                                          .arg(r.height())
                                          .arg(need.width())
                                          .arg(need.height())));
            }
        }
        for (size_t i = 0; i < vRects.size(); ++i) {
            for (size_t j = i + 1; j < vRects.size(); ++j) {
                QVERIFY2(!vRects[i].intersects(vRects[j]),
                         qPrintable(f_name(vControls[i]) + QStringLiteral(" overlaps ") + f_name(vControls[j])));
            }
        }
        // Back to the size it opened at, the least size can still grow.
        pWindow->resize(least + QSize(50, 50));
        QCOMPARE(pWindow->size(), least + QSize(50, 50));
    }

private slots:
    void initTestCase()
    {
        qInfo("screen %dx%d at %g dpi", QGuiApplication::primaryScreen()->size().width(),
              QGuiApplication::primaryScreen()->size().height(),
              QGuiApplication::primaryScreen()->logicalDotsPerInch());
    }

    void mainWindowFits()
    {
        CMainDlg dlg(platform);
        f_check(&dlg);
    }

    void recoverFits()
    {
        CRecoverDlg dlg(platform, vSel, AnalyzerMode::Sarp, 0.0);
        f_check(&dlg);
    }

    void randomStatisticsFits()
    {
        CRandomStatsDlg dlg(platform, AnalyzerMode::Sarp, 0.0);
        f_check(&dlg);
    }

    void detailsFits()
    {
        CDetailsDlg dlg;
        f_check(&dlg);
    }

    void powerFits()
    {
        // Checked with its result shown: the result's lines are what the view must make room for.
        CPowerDlg dlg(nullptr, "7", vSel, AnalyzerMode::Sarp, 0.0);
        QSignalSpy done(&dlg, &CPowerDlg::powerDone);
        dlg.show();
        QVERIFY(done.count() == 1 || done.wait(60000));
        QVERIFY(dlg.f_result());
        f_check(&dlg);
    }

    void chartFits()
    {
        QWidget owner;
        CHistogramChartWnd chart(platform, IDW_CHART_E, QStringLiteral("E Histogram"), &owner);
        f_check(&chart);
    }
};

QTEST_MAIN(TestWindowsFit)
#include "TestWindowsFit.moc"
