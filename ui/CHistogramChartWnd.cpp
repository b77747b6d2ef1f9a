#include "ui/CHistogramChartWnd.h"

#include "ui/CFieldExchange.h"
#include "ui/CPlatform.h"
#include "ui/RandomStatsIds.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace varnexa::ui {

namespace {

const char* const kChartFilter = "PNG Image (*.png)|*.png|SVG Image (*.svg)|*.svg||";

// Beyond this many bins the category labels would overlap into a black band: they are hidden and
// the bars alone show the shape.
constexpr qsizetype kMaxLabels = 25;

} // namespace

HistogramBins f_parse_histogram_text(const QString& sText)
{
    HistogramBins bins;
    const QStringList vLines = sText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& sLine : vLines) {
        const qsizetype iDots = sLine.indexOf(QStringLiteral(".."));
        const qsizetype iTab = sLine.indexOf(QLatin1Char('\t'));
        const qsizetype iSlash = sLine.indexOf(QStringLiteral(" / "), iTab);
        if (!sLine.startsWith(QLatin1Char('[')) || iDots < 0 || iTab < 0 || iSlash < 0) {
            break;
        }
        bool bOk = false;
        const qulonglong iCount = sLine.mid(iTab + 1, iSlash - iTab - 1).trimmed().toULongLong(&bOk);
        if (!bOk) {
            break;
        }
        bins.vLowerBounds << sLine.mid(1, iDots - 1);
        bins.vCounts.push_back(iCount);
    }
    return bins;
}

CHistogramChartWnd::CHistogramChartWnd(CPlatform& plat, int iId, const QString& sTitle, QWidget* pOwner)
    : QWidget(pOwner, Qt::Window)
    , platform(plat)
{
    setObjectName(iId == IDW_CHART_EV ? VARNEXA_OBJECT_NAME(IDW_CHART_EV) : VARNEXA_OBJECT_NAME(IDW_CHART_E));
    setWindowTitle(sTitle);

    pSet = new QBarSet(sTitle, this);
    pSeries = new QBarSeries(this);
    pSeries->append(pSet);
    pSeries->setBarWidth(0.9);
    pChart = new QChart();
    pChart->addSeries(pSeries);
    pChart->setTitle(sTitle);
    pChart->legend()->hide();
    pChart->setAnimationOptions(QChart::NoAnimation);
    pAxisX = new QBarCategoryAxis(pChart);
    pAxisX->setTitleText(QStringLiteral("bin (lower bound)"));
    pAxisX->setLabelsAngle(-90);
    pChart->addAxis(pAxisX, Qt::AlignBottom);
    pSeries->attachAxis(pAxisX);
    pAxisY = new QValueAxis(pChart);
    pAxisY->setTitleText(QStringLiteral("rounds"));
    pAxisY->setLabelFormat(QStringLiteral("%d"));
    pAxisY->setRange(0, 1);
    pChart->addAxis(pAxisY, Qt::AlignLeft);
    pSeries->attachAxis(pAxisY);

    pView = new QChartView(pChart, this); // the view owns the chart
    pView->setObjectName(VARNEXA_OBJECT_NAME(IDC_CHART_VIEW));
    pView->setRenderHint(QPainter::Antialiasing);
    pView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        auto* pMenu = new QMenu(this);
        pMenu->setAttribute(Qt::WA_DeleteOnClose);
        connect(pMenu->addAction(QStringLiteral("Save Chart...")), &QAction::triggered, this,
                &CHistogramChartWnd::f_on_save_chart);
        pMenu->popup(pView->mapToGlobal(pos));
    });

    pSave = new QPushButton(QStringLiteral("Save Chart..."), this);
    pSave->setObjectName(VARNEXA_OBJECT_NAME(IDC_SAVE_CHART));
    connect(pSave, &QPushButton::clicked, this, &CHistogramChartWnd::f_on_save_chart);

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pSave);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pView, 1);
    pLayout->addLayout(pButtons);
    resize(640, 420);
}

void CHistogramChartWnd::f_set_histogram(const QString& sText)
{
    HistogramBins next = f_parse_histogram_text(sText);
    if (next.vLowerBounds != bins.vLowerBounds) {
        // A new set of bins (another resolution, or none): new categories and bars.
        if (pSet->count() > 0) {
            pSet->remove(0, pSet->count());
        }
        pAxisX->clear();
        const QStringList& vLabels = next.vLowerBounds;
        pAxisX->setLabelsVisible(vLabels.size() <= kMaxLabels);
        pAxisX->append(vLabels);
        QList<qreal> vValues;
        for (uint64_t iCount : next.vCounts) {
            vValues << static_cast<qreal>(iCount);
        }
        pSet->append(vValues);
    } else {
        for (size_t k = 0; k < next.vCounts.size(); ++k) {
            if (next.vCounts[k] != bins.vCounts[k]) {
                pSet->replace(static_cast<qsizetype>(k), static_cast<qreal>(next.vCounts[k]));
            }
        }
    }
    const uint64_t iMax = next.vCounts.empty() ? 0 : *std::max_element(next.vCounts.begin(), next.vCounts.end());
    pAxisY->setRange(0, static_cast<qreal>(std::max<uint64_t>(iMax, 1)));
    if (iMax <= 10) {
        pAxisY->setTickCount(static_cast<int>(std::max<uint64_t>(iMax, 1)) + 1);
    } else {
        pAxisY->applyNiceNumbers();
    }
    bins = std::move(next);
}

void CHistogramChartWnd::f_on_save_chart()
{
    const QString sPath =
        platform.f_file_name(this, {true, QString::fromLatin1(kChartFilter), QStringLiteral("png"), {}});
    if (sPath.isEmpty()) {
        return;
    }
    if (!f_save(sPath)) {
        f_message_box(this, QStringLiteral("Could not save the chart."));
    }
}

bool CHistogramChartWnd::f_save(const QString& sPath)
{
    if (QFileInfo(sPath).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setFileName(sPath);
        svg.setSize(pView->size());
        svg.setViewBox(QRect(QPoint(0, 0), pView->size()));
        svg.setTitle(windowTitle());
        QPainter painter;
        if (!painter.begin(&svg)) {
            return false;
        }
        pView->render(&painter);
        return painter.end();
    }
    return pView->grab().save(sPath, "PNG");
}

} // namespace varnexa::ui
