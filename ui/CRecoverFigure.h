// The Recover plot as a figure for a paper: the square with its margins, a title naming the user,
// the mode and the confidence, the axis names and a legend of what the figure shows, written as
// SVG or PNG. The plot window draws the marks and gives the areas' outlines; this file lays them
// out as a figure, fills the areas in print colours with a coarse hatch and writes the file.
#pragma once

#include "ui/CRecoverPlotWnd.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace varnexa::ui {

class CRecoverFigure
{
public:
    // What a legend entry shows beside its text.
    enum class LegendMark {
        Preferred,
        Worse,
        Choice,
        TestBundle,
        Curve,
        ConsistentLine,
        InconsistentLine,
    };

    struct LegendEntry
    {
        LegendMark mark = LegendMark::Preferred;
        QString text;
    };

    // Reads the plot's model, options and size when asked; the plot outlives the figure.
    explicit CRecoverFigure(const CRecoverPlotWnd& plot);

    // "User 17, SARP, confidence 0.95"; without a user "SARP, confidence 0.95".
    QString f_title() const;
    // One entry per kind of mark the figure shows, in drawing order: the areas once a test bundle
    // is placed, the choices while shown, the test bundle, and each rating of the hypothetical
    // budget lines that some piece has.
    std::vector<LegendEntry> f_legend() const;
    // The size of the figure at scale 1: the plot's square with its margins and the legend below.
    QSize f_size() const;
    // All of it as vectors: each kind of area one filled outline (the union of its polygons) and
    // one path of hatch lines, however many polygons make it up.
    QByteArray f_svg() const;
    // The same drawing at iScale times the size, painted as vectors (not the screen's pixels
    // enlarged).
    QImage f_image(int iScale) const;
    // As SVG when the name ends in .svg, otherwise as PNG (iScale 1 to 4); false when it cannot be
    // written.
    bool f_save(const QString& sPath, int iScale) const;

private:
    struct Layout;
    Layout f_layout() const;
    // The one drawing of the figure, into an SVG writer or an image.
    void f_draw(QPainter& painter) const;
    void f_draw_texts(QPainter& painter, const Layout& layout) const;
    void f_draw_legend(QPainter& painter, const Layout& layout) const;

    const CRecoverPlotWnd& plot;
};

} // namespace varnexa::ui
