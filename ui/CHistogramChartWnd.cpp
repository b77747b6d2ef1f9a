#include "ui/CHistogramChartWnd.h"

#include "ui/CCountAxis.h"
#include "ui/CDialogUnits.h"
#include "ui/CFieldExchange.h"
#include "ui/CPlatform.h"
#include "ui/RandomStatsIds.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace varnexa::ui {

namespace {

const char* const kChartFilter = "PNG Image (*.png)|*.png|SVG Image (*.svg)|*.svg||";

// At most this many bars: a finer resolution merges neighbouring bins, so every bar stays
// visible and the chart is drawn at once whatever the resolution.
constexpr size_t kMaxBars = 200;
// At most this many labels along the bins, every so many bars, so that they never overlap.
constexpr size_t kMaxLabels = 10;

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
        const qsizetype iShare = sLine.indexOf(QStringLiteral("  ("), iSlash);
        bins.iRounds = sLine.mid(iSlash + 3, iShare < 0 ? -1 : iShare - iSlash - 3).trimmed().toULongLong();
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
    pAxisX = new QCategoryAxis(pChart);
    pAxisX->setTitleText(QStringLiteral("bin (lower bound)"));
    pAxisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    pAxisX->setGridLineVisible(false);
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
    // Escape closes the chart, as it closes a dialog.
    auto* pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(pEscape, &QShortcut::activated, this, &QWidget::close);
    setMinimumSize(320, 240);
    f_fit_to_screen(this, QSize(640, 420));
}

BarsOfBins f_merge_bins(const HistogramBins& bins, size_t iMaxBars)
{
    BarsOfBins bars;
    const size_t n = bins.vCounts.size();
    bars.iBinsPerBar = n <= iMaxBars ? 1 : (n + iMaxBars - 1) / iMaxBars;
    for (size_t k = 0; k < n; k += bars.iBinsPerBar) {
        uint64_t iSum = 0;
        for (size_t j = k; j < std::min(n, k + bars.iBinsPerBar); ++j) {
            iSum += bins.vCounts[j];
        }
        bars.vLabels << bins.vLowerBounds[static_cast<qsizetype>(k)];
        bars.vCounts.push_back(iSum);
    }
    return bars;
}

void CHistogramChartWnd::f_set_histogram(const QString& sText, const QString& sRun)
{
    HistogramBins next = f_parse_histogram_text(sText);
    BarsOfBins nextBars = f_merge_bins(next, kMaxBars);
    QString sTitle = windowTitle();
    if (!sRun.isEmpty()) {
        sTitle += QStringLiteral(": ") + sRun;
    }
    if (!next.vCounts.empty()) {
        sTitle += QStringLiteral(", %1 rounds").arg(next.iRounds);
    }
    pChart->setTitle(sTitle);
    // Two resolutions can give the same labels (1000 bins 5 to a bar, 100000 bins 500 to a bar):
    // the bins per bar tell them apart.
    if (nextBars.vLabels != bars.vLabels || nextBars.iBinsPerBar != bars.iBinsPerBar) {
        // A new set of bins (another resolution, or none): new labels and bars.
        if (pSet->count() > 0) {
            pSet->remove(0, pSet->count());
        }
        for (const QString& sLabel : pAxisX->categoriesLabels()) {
            pAxisX->remove(sLabel);
        }
        const size_t iBars = nextBars.vLabels.size();
        const size_t iEvery = std::max<size_t>(1, (iBars + kMaxLabels - 1) / kMaxLabels);
        for (size_t k = 0; k < iBars; k += iEvery) {
            pAxisX->append(nextBars.vLabels[static_cast<qsizetype>(k)], static_cast<qreal>(k));
        }
        pAxisX->setStartValue(-0.5);
        pAxisX->setRange(-0.5, std::max<qreal>(0.5, static_cast<qreal>(iBars) - 0.5));
        pAxisX->setTitleText(
            nextBars.iBinsPerBar > 1
                ? QStringLiteral("bin (lower bound), %1 bins merged into each bar").arg(nextBars.iBinsPerBar)
                : QStringLiteral("bin (lower bound)"));
        QList<qreal> vValues;
        for (uint64_t iCount : nextBars.vCounts) {
            vValues << static_cast<qreal>(iCount);
        }
        pSet->append(vValues);
    } else {
        for (size_t k = 0; k < nextBars.vCounts.size(); ++k) {
            if (nextBars.vCounts[k] != bars.vCounts[k]) {
                pSet->replace(static_cast<qsizetype>(k), static_cast<qreal>(nextBars.vCounts[k]));
            }
        }
    }
    const uint64_t iMax =
        nextBars.vCounts.empty() ? 0 : *std::max_element(nextBars.vCounts.begin(), nextBars.vCounts.end());
    f_set_count_axis(pAxisY, iMax);
    bins = std::move(next);
    bars = std::move(nextBars);
}

QString CHistogramChartWnd::f_chart_title() const
{
    return pChart->title();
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
        return;
    }
    emit chartSaved();
}

void CHistogramChartWnd::f_paint_chart(QPainter& painter, const QRectF& target) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    pView->scene()->render(&painter, target, pView->sceneRect(), Qt::IgnoreAspectRatio);
}

QImage CHistogramChartWnd::f_chart_image(double dScale) const
{
    const QSize size = (QSizeF(pView->sceneRect().size()) * dScale).toSize();
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    f_paint_chart(painter, QRectF(image.rect()));
    painter.end();
    image.setText(QStringLiteral("Title"), pChart->title());
    return image;
}

bool CHistogramChartWnd::f_save(const QString& sPath)
{
    // The chart lays out new titles and bars when the event loop next runs: a file written
    // before that would show the previous run's.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QSize size = pView->sceneRect().size().toSize();
    if (QFileInfo(sPath).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setFileName(sPath);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(pChart->title());
        QPainter painter;
        if (!painter.begin(&svg)) {
            return false;
        }
        f_paint_chart(painter, QRectF(QPointF(0, 0), size));
        return painter.end();
    }
    // Drawn from the chart's items at the screen's pixel density, not grabbed from the window.
    return f_chart_image(std::max<qreal>(1.0, devicePixelRatioF())).save(sPath, "PNG");
}

} // namespace varnexa::ui
