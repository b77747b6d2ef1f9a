#include "ui/CRecoverFigure.h"

#include "core/NumberText.h"

#include <QBuffer>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>

namespace varnexa::ui {

namespace {

// Stand-in fills of the areas in an SVG figure, replaced by the patterns; no mark uses them.
const QRgb kPreferredStandIn = qRgb(1, 2, 3);
const QRgb kWorseStandIn = qRgb(3, 2, 1);

} // namespace

CRecoverFigure::CRecoverFigure(const CRecoverPlotWnd& plotWnd)
    : plot(plotWnd)
{
}

QString CRecoverFigure::f_title() const
{
    const RecoveryModel& model = plot.f_model();
    const std::string_view sName = f_mode_name(model.f_get_mode());
    const QString sMode = QString::fromLatin1(sName.data(), static_cast<qsizetype>(sName.size())).toUpper();
    const QString sConfidence = QString::fromStdString(f_format_g(model.f_get_confidence()));
    const QString sWho = plot.f_user().isEmpty() ? QString() : QStringLiteral("User %1, ").arg(plot.f_user());
    return QStringLiteral("%1%2, confidence %3").arg(sWho, sMode, sConfidence);
}

PlotRect CRecoverFigure::f_rect(QSize* pSize) const
{
    // The square alone with its margins; one pixel more height shows the label 100 as well.
    const PlotRect screen = plot.f_plot_rect();
    const int iSide = std::max(1, std::min(screen.right - screen.left, screen.bottom - screen.top));
    *pSize = QSize(iSide + 2 * kPlotInset, iSide + 2 * kPlotInset + 1);
    return f_inset_rect(*pSize);
}

void CRecoverFigure::f_draw_texts(QPainter& painter, QSize imageSize, const PlotRect& rect) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);
    QFont title = f_label_font(plot.font());
    title.setPixelSize(14);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 8, imageSize.width(), 24), Qt::AlignCenter | Qt::TextSingleLine, f_title());
    QFont axis = f_label_font(plot.font());
    axis.setPixelSize(13);
    painter.setFont(axis);
    const int iSide = std::min(rect.right - rect.left, rect.bottom - rect.top);
    painter.drawText(QRect(rect.left, rect.bottom + 22, iSide, 20), Qt::AlignCenter | Qt::TextSingleLine,
                     QStringLiteral("Pass"));
    painter.save();
    painter.translate(12, rect.bottom - iSide / 2);
    painter.rotate(-90);
    painter.drawText(QRect(-iSide / 2, -10, iSide, 20), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Hold"));
    painter.restore();
}

QByteArray CRecoverFigure::f_svg() const
{
    QSize figure;
    const PlotRect rect = f_rect(&figure);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(figure);
    generator.setViewBox(QRect(QPoint(0, 0), figure));
    generator.setTitle(f_title());
    QPainter painter;
    if (!painter.begin(&generator)) {
        return {};
    }
    painter.fillRect(QRect(QPoint(0, 0), figure), Qt::white);
    // The areas as outlines filled in two stand-in colours, which become the two patterns below:
    // shapes that stay sharp at any scale, their patterns' union where areas overlap, as on screen.
    const PlotAreas areas = plot.f_area_paths(figure, rect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(kPreferredStandIn));
    painter.drawPath(areas.preferred);
    painter.setBrush(QColor::fromRgb(kWorseStandIn));
    painter.drawPath(areas.worse);
    painter.setPen(f_cosmetic_pen(Qt::black, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& frame : areas.vFrames) {
        painter.drawPolygon(frame);
    }
    painter.setPen(Qt::NoPen);
    f_clear_margins(painter, figure, rect);
    plot.f_draw_marks(painter, figure, rect);
    f_draw_texts(painter, figure, rect);
    painter.end();

    QByteArray svg = buffer.data();
    // Diagonals rising to the right 3 pixels apart, and a checkerboard of single pixels: the
    // screen's two patterns, transparent between their marks.
    const QByteArray defs = "<defs>\n"
                            "<pattern id=\"preferred\" width=\"3\" height=\"3\" patternUnits=\"userSpaceOnUse\">"
                            "<path d=\"M-1,1 L1,-1 M0,3 L3,0 M2,4 L4,2\" stroke=\"#000000\" stroke-width=\"0.8\" "
                            "fill=\"none\"/></pattern>\n"
                            "<pattern id=\"worse\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">"
                            "<rect x=\"1\" y=\"0\" width=\"1\" height=\"1\" fill=\"#000000\"/>"
                            "<rect x=\"0\" y=\"1\" width=\"1\" height=\"1\" fill=\"#000000\"/></pattern>\n"
                            "</defs>\n";
    svg.replace(QByteArray("fill=\"") + QColor::fromRgb(kPreferredStandIn).name().toLatin1() + "\"",
                "fill=\"url(#preferred)\"");
    svg.replace(QByteArray("fill=\"") + QColor::fromRgb(kWorseStandIn).name().toLatin1() + "\"",
                "fill=\"url(#worse)\"");
    const qsizetype iSvg = svg.indexOf("<svg");
    const qsizetype iOpen = iSvg < 0 ? -1 : svg.indexOf('>', iSvg);
    if (iOpen < 0) {
        return {};
    }
    svg.insert(iOpen + 1, "\n" + defs);
    return svg;
}

QImage CRecoverFigure::f_image(int iScale) const
{
    QSize figure;
    const PlotRect rect = f_rect(&figure);
    // The areas' pixels as on screen, each grown to iScale by iScale; everything over them drawn
    // again at the larger size.
    const QImage regions = plot.f_draw_regions(figure, rect, nullptr);
    QImage out = iScale == 1 ? regions : regions.scaled(figure * iScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter painter(&out);
    painter.scale(iScale, iScale);
    f_clear_margins(painter, figure, rect);
    plot.f_draw_marks(painter, figure, rect);
    f_draw_texts(painter, figure, rect);
    painter.end();
    return out;
}

bool CRecoverFigure::f_save(const QString& sPath, int iScale) const
{
    QSaveFile file(sPath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (sPath.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        const QByteArray svg = f_svg();
        if (svg.isEmpty() || file.write(svg) != svg.size()) {
            return false;
        }
    } else if (!f_image(std::clamp(iScale, 1, 4)).save(&file, "PNG")) {
        return false;
    }
    return file.commit();
}

} // namespace varnexa::ui
