// A window of its own showing one histogram of a random-statistics run as a bar chart, one bar
// per bin labelled with the bin's lower bound, with "Save Chart..." to a PNG or SVG file.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QPushButton;
class QValueAxis;

namespace varnexa::ui {

class CPlatform;

// The bins of a histogram text, one line "[lower..upper):  \tcount / n  (share%)" per bin.
struct HistogramBins
{
    QStringList vLowerBounds; // as the text writes them
    std::vector<uint64_t> vCounts;
};

// The bins of sText in line order; a line of another form ends the list.
HistogramBins f_parse_histogram_text(const QString& sText);

class CHistogramChartWnd : public QWidget
{
    Q_OBJECT
public:
    // iId: the window's id, IDW_CHART_E or IDW_CHART_EV; pOwner: the dialog it belongs to (the
    // window stays above it and goes with it).
    CHistogramChartWnd(CPlatform& platform, int iId, const QString& sTitle, QWidget* pOwner);

    // Shows the bins of a histogram text; an empty text shows no bars.
    void f_set_histogram(const QString& sText);

    const HistogramBins& f_bins() const { return bins; }
    QBarSet* f_bar_set() const { return pSet; }
    QBarCategoryAxis* f_categories() const { return pAxisX; }

public slots:
    void f_on_save_chart();

private:
    // Writes the chart to sPath: SVG for a name ending in .svg, PNG otherwise; false on failure.
    bool f_save(const QString& sPath);

    CPlatform& platform;
    HistogramBins bins;
    QChart* pChart = nullptr;
    QChartView* pView = nullptr;
    QBarSeries* pSeries = nullptr;
    QBarSet* pSet = nullptr;
    QBarCategoryAxis* pAxisX = nullptr;
    QValueAxis* pAxisY = nullptr;
    QPushButton* pSave = nullptr;
};

} // namespace varnexa::ui
