// A window of its own showing one histogram of a random-statistics run as a bar chart, one bar
// per bin (a fine resolution merges neighbouring bins into one bar, and the axis title says so),
// a few bars labelled with their lower bound, with "Save Chart..." to a PNG or SVG file.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;
class QPainter;
class QPushButton;
class QValueAxis;

namespace varnexa::ui {

class CPlatform;

// The bins of a histogram text, one line "[lower..upper):  \tcount / n  (share%)" per bin (the
// bin of the values of exactly 1 ends with "]" instead).
struct HistogramBins
{
    QStringList vLowerBounds; // as the text writes them
    std::vector<uint64_t> vCounts;
    uint64_t iRounds = 0; // the n of the lines
};

// The bins of sText in line order; a line of another form ends the list.
HistogramBins f_parse_histogram_text(const QString& sText);

// The bars of a chart: runs of iBinsPerBar neighbouring bins (the last run may be shorter), each
// counted together and labelled with its first bin's lower bound.
struct BarsOfBins
{
    size_t iBinsPerBar = 1;
    QStringList vLabels;
    std::vector<uint64_t> vCounts;
};

// As few bins per bar as keep the bars at most iMaxBars.
BarsOfBins f_merge_bins(const HistogramBins& bins, size_t iMaxBars);

class CHistogramChartWnd : public QWidget
{
    Q_OBJECT
public:
    // iId: the window's id, IDW_CHART_E or IDW_CHART_EV; pOwner: the dialog it belongs to (the
    // window stays above it and goes with it).
    CHistogramChartWnd(CPlatform& platform, int iId, const QString& sTitle, QWidget* pOwner);

    // Shows the bins of a histogram text; an empty text shows no bars. sRun names the run the
    // text is of ("GARP, 50 selections"): the chart's title, on screen and in a saved file, is the
    // window's title, sRun and the rounds.
    void f_set_histogram(const QString& sText, const QString& sRun = {});
    QString f_chart_title() const;

    const HistogramBins& f_bins() const { return bins; }
    QBarSet* f_bar_set() const { return pSet; }
    QCategoryAxis* f_categories() const { return pAxisX; }

    // The chart drawn from its items at dScale times its size on screen, its title also in the
    // image's "Title" text (kept in a saved PNG).
    QImage f_chart_image(double dScale) const;

signals:
    void chartSaved(); // a file holds the chart now

public slots:
    void f_on_save_chart();

private:
    // Writes the chart to sPath: SVG for a name ending in .svg, PNG otherwise; false on failure.
    bool f_save(const QString& sPath);
    // The chart's items into target, for a PNG or an SVG file.
    void f_paint_chart(QPainter& painter, const QRectF& target) const;

    CPlatform& platform;
    HistogramBins bins;
    BarsOfBins bars;
    QChart* pChart = nullptr;
    QChartView* pView = nullptr;
    QBarSeries* pSeries = nullptr;
    QBarSet* pSet = nullptr;
    QCategoryAxis* pAxisX = nullptr;
    QValueAxis* pAxisY = nullptr;
    QPushButton* pSave = nullptr;
};

} // namespace varnexa::ui
