#include "ui/CRecoverFigure.h"

#include "core/NumberText.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace varnexa::ui {

namespace {

// How an area prints: a light fill, and a hatch in a dark shade of its colour whose direction
// tells the kinds apart in greyscale too. The hatch is coarse (8 units apart), so it does not blur
// into grey when the figure is scaled, and it is drawn as lines of its own, not an SVG pattern,
// whose tiles cost a viewer seconds at a large zoom. Where the areas overlap, both hatches cross.
struct AreaStyle
{
    QColor fill;
    QColor hatch;
    bool bRising; // "/" lines, else "\"
};

const AreaStyle kPreferredStyle{QColor(0xcf, 0xe2, 0xf3), QColor(0x1f, 0x4e, 0x79), true};
const AreaStyle kWorseStyle{QColor(0xf0, 0xa0, 0x50), QColor(0x7f, 0x27, 0x04), false};
constexpr double kHatchStep = 8.0;

constexpr int kLegendRow = 18;    // the height of one legend line
constexpr int kLegendMark = 22;   // the width of an entry's mark
constexpr int kLegendGap = 18;    // between two entries of a line
constexpr int kLegendBelow = 48;  // the legend's top below the plot rectangle
constexpr int kLegendMargin = 12; // the legend's left and right margins

void f_fill_area(QPainter& painter, const QPainterPath& path, const AreaStyle& style)
{
    painter.fillPath(path, style.fill);
}

// The hatch lines x + y = 8k (rising) or x - y = 8k (falling) cut to the inside of the area, as
// one path of segments: each line's crossings with the outlines, sorted along it, pair up into
// the pieces inside (the outlines are merged, so the even-odd rule holds).
QPainterPath f_hatch_lines(const QPainterPath& area, bool bRising)
{
    QPainterPath lines;
    if (area.isEmpty()) {
        return lines;
    }
    const QList<QPolygonF> vOutlines = area.toSubpathPolygons();
    const QRectF box = area.boundingRect();
    const double dSign = bRising ? 1.0 : -1.0; // the line is x + dSign * y = c
    const double c0 = bRising ? box.left() + box.top() : box.left() - box.bottom();
    const double c1 = bRising ? box.right() + box.bottom() : box.right() - box.top();
    std::vector<double> vCross;
    for (double c = std::ceil(c0 / kHatchStep) * kHatchStep; c <= c1; c += kHatchStep) {
        vCross.clear();
        for (const QPolygonF& outline : vOutlines) {
            for (qsizetype k = 0; k < outline.size(); ++k) {
                const QPointF& a = outline[k];
                const QPointF& b = outline[(k + 1) % outline.size()];
                const double fa = a.x() + dSign * a.y() - c;
                const double fb = b.x() + dSign * b.y() - c;
                if ((fa < 0.0) != (fb < 0.0)) {
                    vCross.push_back(a.x() + (b.x() - a.x()) * (fa / (fa - fb)));
                }
            }
        }
        std::sort(vCross.begin(), vCross.end());
        for (size_t k = 0; k + 1 < vCross.size(); k += 2) {
            lines.moveTo(vCross[k], (c - vCross[k]) * dSign);
            lines.lineTo(vCross[k + 1], (c - vCross[k + 1]) * dSign);
        }
    }
    return lines;
}

void f_hatch_area(QPainter& painter, const QPainterPath& path, const AreaStyle& style)
{
    painter.setPen(QPen(style.hatch, 1, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(f_hatch_lines(path, style.bRising));
}

QFont f_legend_font(const QFont& base)
{
    QFont font = f_label_font(base);
    font.setPixelSize(12);
    return font;
}

} // namespace

struct CRecoverFigure::Layout
{
    QSize size;
    PlotRect rect;
    std::vector<LegendEntry> vEntries;
    std::vector<QRect> vBoxes; // each entry's mark and text
};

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
    const QString sCurve = plot.f_curve_note();
    return QStringLiteral("%1%2, confidence %3").arg(sWho, sMode, sConfidence)
        + (sCurve.isEmpty() ? QString() : QStringLiteral(", ") + sCurve);
}

std::vector<CRecoverFigure::LegendEntry> CRecoverFigure::f_legend() const
{
    const RecoveryModel& model = plot.f_model();
    std::vector<LegendEntry> v;
    const auto [x, y] = model.f_get_test_point();
    const bool bTested = x >= PLOT_MIN && x <= PLOT_MAX;
    if (bTested) {
        v.push_back({LegendMark::Preferred, QStringLiteral("Revealed preferred")});
        v.push_back({LegendMark::Worse, QStringLiteral("Revealed worse")});
    }
    if (plot.f_show_selections() && !model.f_get_selections().empty()) {
        v.push_back({LegendMark::Choice, QStringLiteral("Choices")});
    }
    if (bTested) {
        v.push_back({LegendMark::TestBundle, QStringLiteral("Test bundle")});
    }
    if (plot.f_curve_points().size() >= 2) {
        v.push_back({LegendMark::Curve, QStringLiteral("Indifference curve")});
    }
    bool bConsistent = false, bInconsistent = false;
    for (const HypotheticalSet& set : model.f_get_sets()) {
        for (size_t k = 0; k + 1 < set.vertices.size(); ++k) {
            (set.vertices[k].consistent ? bConsistent : bInconsistent) = true;
        }
    }
    if (bConsistent) {
        v.push_back({LegendMark::ConsistentLine, QStringLiteral("Hypothetical budget: a choice here is consistent")});
    }
    if (bInconsistent) {
        v.push_back(
            {LegendMark::InconsistentLine, QStringLiteral("Hypothetical budget: a choice here is inconsistent")});
    }
    return v;
}

CRecoverFigure::Layout CRecoverFigure::f_layout() const
{
    Layout layout;
    // The square alone with its margins; one pixel more height shows the label 100 as well.
    const PlotRect screen = plot.f_plot_rect();
    const int iSide = std::max(1, std::min(screen.right - screen.left, screen.bottom - screen.top));
    layout.rect = {kPlotInset, kPlotInset, kPlotInset + iSide, kPlotInset + iSide + 1};
    layout.size = QSize(iSide + 2 * kPlotInset, iSide + 2 * kPlotInset + 1);
    layout.vEntries = f_legend();
    if (layout.vEntries.empty()) {
        return layout;
    }
    // The entries flow left to right in lines under the name of the pass axis.
    const QFontMetrics metrics(f_legend_font(plot.font()));
    auto f_width = [&metrics](const LegendEntry& entry) {
        return kLegendMark + 6 + metrics.horizontalAdvance(entry.text);
    };
    // A small plot widens to its longest entry rather than cut it.
    for (const LegendEntry& entry : layout.vEntries) {
        layout.size.setWidth(std::max(layout.size.width(), f_width(entry) + 2 * kLegendMargin));
    }
    const int iRight = layout.size.width() - kLegendMargin;
    int x = kLegendMargin;
    int y = layout.rect.bottom + kLegendBelow;
    for (const LegendEntry& entry : layout.vEntries) {
        const int iWidth = f_width(entry);
        if (x > kLegendMargin && x + iWidth > iRight) {
            x = kLegendMargin;
            y += kLegendRow;
        }
        layout.vBoxes.emplace_back(x, y, iWidth, kLegendRow);
        x += iWidth + kLegendGap;
    }
    layout.size.setHeight(std::max(layout.size.height(), y + kLegendRow + 8));
    return layout;
}

QSize CRecoverFigure::f_size() const
{
    return f_layout().size;
}

void CRecoverFigure::f_draw_texts(QPainter& painter, const Layout& layout) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);
    QFont title = f_label_font(plot.font());
    title.setPixelSize(14);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 8, layout.size.width(), 24), Qt::AlignCenter | Qt::TextSingleLine, f_title());
}

void CRecoverFigure::f_draw_legend(QPainter& painter, const Layout& layout) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(f_legend_font(plot.font()));
    for (size_t k = 0; k < layout.vEntries.size(); ++k) {
        const LegendEntry& entry = layout.vEntries[k];
        const QRect& box = layout.vBoxes[k];
        const QRectF mark(box.left(), box.top() + 3, kLegendMark, kLegendRow - 6);
        const QPointF centre = mark.center();
        QPen outline(Qt::black, 1);
        switch (entry.mark) {
        case LegendMark::Preferred:
        case LegendMark::Worse: {
            const AreaStyle& style = entry.mark == LegendMark::Preferred ? kPreferredStyle : kWorseStyle;
            QPainterPath swatch;
            swatch.addRect(mark);
            f_fill_area(painter, swatch, style);
            f_hatch_area(painter, swatch, style);
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(mark);
            break;
        }
        case LegendMark::Choice:
        case LegendMark::TestBundle: {
            const double dRadius = (entry.mark == LegendMark::Choice ? kChoiceDiameter : kTestBundleDiameter) / 2.0;
            painter.setPen(outline);
            painter.setBrush(Qt::white);
            painter.drawEllipse(centre, dRadius, dRadius);
            break;
        }
        case LegendMark::Curve:
            painter.setPen(f_curve_pen());
            painter.drawLine(QPointF(mark.left(), mark.center().y()), QPointF(mark.right(), mark.center().y()));
            break;
        case LegendMark::ConsistentLine:
        case LegendMark::InconsistentLine:
            painter.setPen(f_hypothetical_pen(entry.mark == LegendMark::ConsistentLine, true));
            painter.drawLine(QPointF(mark.left() + 1, centre.y()), QPointF(mark.right() - 1, centre.y()));
            break;
        }
        painter.setPen(Qt::black);
        painter.drawText(QRect(box.left() + kLegendMark + 6, box.top(), box.width() - kLegendMark - 6, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry.text);
    }
}

void CRecoverFigure::f_draw(QPainter& painter) const
{
    const Layout layout = f_layout();
    painter.fillRect(QRect(QPoint(0, 0), layout.size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Both fills first, then both hatches, so that an overlap shows the two hatches crossed.
    const PlotAreas areas = plot.f_area_paths(layout.size, layout.rect);
    f_fill_area(painter, areas.preferred, kPreferredStyle);
    f_fill_area(painter, areas.worse, kWorseStyle);
    f_hatch_area(painter, areas.preferred, kPreferredStyle);
    f_hatch_area(painter, areas.worse, kWorseStyle);
    QPen frame(Qt::black, 1);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& polygon : areas.vFrames) {
        painter.drawPolygon(polygon);
    }
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    f_clear_margins(painter, layout.size, layout.rect);
    plot.f_draw_marks(painter, layout.size, layout.rect, true);
    f_draw_texts(painter, layout);
    f_draw_legend(painter, layout);
}

QByteArray CRecoverFigure::f_svg() const
{
    const QSize figure = f_size();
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
    f_draw(painter);
    painter.end();

    return buffer.data();
}

QImage CRecoverFigure::f_image(int iScale) const
{
    QImage out(f_size() * iScale, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.scale(iScale, iScale);
    f_draw(painter);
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
