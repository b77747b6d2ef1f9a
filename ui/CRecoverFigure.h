// The Recover plot as a figure for a paper: the square with its margins, a title naming the user,
// the mode and the confidence, and the axis names, written as SVG or PNG. The plot window draws
// the areas and marks; this file lays them out as a figure and writes the file.
#pragma once

#include "ui/CRecoverPlotWnd.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace varnexa::ui {

class CRecoverFigure
{
public:
    // Reads the plot's model, options and size when asked; the plot outlives the figure.
    explicit CRecoverFigure(const CRecoverPlotWnd& plot);

    // "User 17, SARP, confidence 0.95"; without a user "SARP, confidence 0.95".
    QString f_title() const;
    // The areas as vector outlines filled with SVG patterns, the marks and texts as vectors.
    QByteArray f_svg() const;
    // iScale times the screen's pixels across and down.
    QImage f_image(int iScale) const;
    // As SVG when the name ends in .svg, otherwise as PNG (iScale 1 to 4); false when it cannot be
    // written.
    bool f_save(const QString& sPath, int iScale) const;

private:
    // The figure's size and its plot rectangle: the window's square alone with its margins.
    PlotRect f_rect(QSize* pSize) const;
    void f_draw_texts(QPainter& painter, QSize imageSize, const PlotRect& plot) const;

    const CRecoverPlotWnd& plot;
};

} // namespace varnexa::ui
