#include "ui/CRecoverPlotWnd.h"

#include "core/NumberText.h"
#include "ui/CFieldExchange.h"
#include "ui/CPlatform.h"
#include "ui/CRecoverFigure.h"
#include "ui/CWaitCursor.h"
#include "ui/RecoverIds.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace varnexa::ui {

namespace {

constexpr double kClipMargin = 16; // geometry is cut this far outside the window

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Pattern A (Preferred): 9 x 9, black where (column + row) mod 3 = 2: diagonal lines rising to the
// right, three pixels apart. Pattern B (Worse): 8 x 8, black where (column + row) mod 2 = 1.
QImage f_make_pattern(int iSize, int iModulus, int iBlackAt)
{
    QImage pattern(iSize, iSize, QImage::Format_RGB32);
    for (int row = 0; row < iSize; ++row) {
        for (int col = 0; col < iSize; ++col) {
            pattern.setPixel(col, row, (col + row) % iModulus == iBlackAt ? kBlack : kWhite);
        }
    }
    return pattern;
}

// Brushes made once and kept for the program's life. A texture brush tiles from the painter's
// origin, so the patterns line up with the image's own pixel (0, 0) in every region.
const QBrush& f_preferred_brush()
{
    static const QBrush brush(f_make_pattern(9, 3, 2));
    return brush;
}

const QBrush& f_worse_brush()
{
    static const QBrush brush(f_make_pattern(8, 2, 1));
    return brush;
}

QPen f_cosmetic_pen(const QColor& color, Qt::PenStyle iStyle)
{
    QPen pen(color, 1, iStyle);
    pen.setCosmetic(true);
    return pen;
}

PlotRect f_inset_rect(QSize size)
{
    return {kPlotInset, kPlotInset, size.width() - kPlotInset, size.height() - kPlotInset};
}

// Pixels per unit: the square of 100 units fills the shorter side of the plot rectangle, so the
// plot grows with its window and stays square (5 at the template's 500-pixel square).
double f_scale(const PlotRect& plot)
{
    return std::max(1, std::min(plot.right - plot.left, plot.bottom - plot.top)) / (PLOT_MAX - PLOT_MIN);
}

// Sutherland-Hodgman against each edge of a rectangle. Cutting a closed outline against a
// half-plane keeps the even-odd parity of every point inside it, so the fill inside the window is
// unchanged while corners far away (limits of 1e300 map to the ends of int) stay out of the
// rasteriser's fixed-point range.
std::vector<QPointF> f_clip_polygon(std::vector<QPointF> vPoints, const QRectF& clip)
{
    auto f_cut = [&vPoints](auto fnInside, auto fnCross) {
        std::vector<QPointF> vOut;
        vOut.reserve(vPoints.size() + 4);
        for (size_t k = 0; k < vPoints.size(); ++k) {
            const QPointF& p = vPoints[k];
            const QPointF& q = vPoints[(k + 1) % vPoints.size()];
            const bool bP = fnInside(p);
            const bool bQ = fnInside(q);
            if (bP) {
                vOut.push_back(p);
            }
            if (bP != bQ) {
                vOut.push_back(fnCross(p, q));
            }
        }
        vPoints = std::move(vOut);
    };
    auto f_at_x = [](double x) {
        return [x](const QPointF& p, const QPointF& q) {
            return QPointF(x, p.y() + (q.y() - p.y()) * ((x - p.x()) / (q.x() - p.x())));
        };
    };
    auto f_at_y = [](double y) {
        return [y](const QPointF& p, const QPointF& q) {
            return QPointF(p.x() + (q.x() - p.x()) * ((y - p.y()) / (q.y() - p.y())), y);
        };
    };
    const double x0 = clip.left(), x1 = clip.right(), y0 = clip.top(), y1 = clip.bottom();
    f_cut([x0](const QPointF& p) { return p.x() >= x0; }, f_at_x(x0));
    f_cut([x1](const QPointF& p) { return p.x() <= x1; }, f_at_x(x1));
    f_cut([y0](const QPointF& p) { return p.y() >= y0; }, f_at_y(y0));
    f_cut([y1](const QPointF& p) { return p.y() <= y1; }, f_at_y(y1));
    return vPoints;
}

// Liang-Barsky: the part of the segment inside clip, or nothing.
std::optional<QLineF> f_clip_line(QPointF p, QPointF q, const QRectF& clip)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = q.x() - p.x(), dy = q.y() - p.y();
    const std::array<std::pair<double, double>, 4> edges = {{{-dx, p.x() - clip.left()},
                                                             {dx, clip.right() - p.x()},
                                                             {-dy, p.y() - clip.top()},
                                                             {dy, clip.bottom() - p.y()}}};
    for (const auto& [a, b] : edges) {
        if (a == 0.0) {
            if (b < 0.0) {
                return std::nullopt;
            }
            continue;
        }
        const double t = b / a;
        if (a < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return std::nullopt;
        }
    }
    if (t0 == 0.0 && t1 == 1.0) {
        return QLineF(p, q); // inside: keep the exact integer ends
    }
    return QLineF(p.x() + t0 * dx, p.y() + t0 * dy, p.x() + t1 * dx, p.y() + t1 * dy);
}

QRectF f_clip_rect(QSize size)
{
    return QRectF(-kClipMargin, -kClipMargin, size.width() + 2 * kClipMargin, size.height() + 2 * kClipMargin);
}

// A region's outline in pixels, cut to a little beyond the window; nothing when it lies wholly
// outside.
std::optional<QPolygonF> f_region_polygon(const Region& region, const PlotRect& plot, QSize imageSize)
{
    const QRectF clip = f_clip_rect(imageSize);
    const double dScale = f_scale(plot);
    std::vector<QPointF> vCorners;
    vCorners.reserve(region.points.size());
    bool bInside = true;
    for (const auto& [x, y] : region.points) {
        const QPointF p(f_value_to_column(plot.left, x, 0.0, dScale), f_value_to_row(plot.bottom, y, 0.0, dScale));
        bInside = bInside && clip.contains(p);
        vCorners.push_back(p);
    }
    if (!bInside) {
        vCorners = f_clip_polygon(std::move(vCorners), clip);
    }
    if (vCorners.size() < 3) {
        return std::nullopt;
    }
    return QPolygonF(QList<QPointF>(vCorners.begin(), vCorners.end()));
}

void f_draw_clipped_line(QPainter& painter, QPoint p, QPoint q, const QRectF& clip)
{
    if (const auto line = f_clip_line(p, q, clip)) {
        if (line->p1() == QPointF(p) && line->p2() == QPointF(q)) {
            painter.drawLine(p, q);
        } else {
            painter.drawLine(*line);
        }
    }
}

// The box of a circle of iDiameter around a bundle, as the drawing rules place it; nothing when
// it lies wholly outside the window (which also keeps the sums below within int).
std::optional<QRect> f_circle_box(const PlotRect& plot, double x, double y, int iDiameter, QSize size)
{
    const double dHalf = iDiameter / 2.0;
    const int left = f_value_to_column(plot.left, x, -dHalf, f_scale(plot));
    const int top = f_value_to_row(plot.bottom, y, -dHalf, f_scale(plot));
    if (left < -iDiameter - 1 || top < -iDiameter - 1 || left > size.width() || top > size.height()) {
        return std::nullopt;
    }
    // The box runs from left to left + iDiameter with its far edges outside, as the Windows
    // drawing calls take it; a Qt outline covers its rectangle's far edges, hence one less.
    return QRect(left, top, iDiameter - 1, iDiameter - 1);
}

bool f_outside_square(double x, double y)
{
    return x < PLOT_MIN || y < PLOT_MIN || x > PLOT_MAX || y > PLOT_MAX;
}

} // namespace

QFont f_label_font(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

void f_clear_margins(QPainter& painter, QSize size, const PlotRect& plot)
{
    const int iSide = std::max(1, std::min(plot.right - plot.left, plot.bottom - plot.top));
    const QRect square(plot.left, plot.bottom - iSide, iSide + 1, iSide + 1);
    QRegion margins(QRect(QPoint(0, 0), size));
    margins -= QRegion(square);
    for (const QRect& r : margins) {
        painter.fillRect(r, Qt::white);
    }
}

CRecoverPlotWnd::CRecoverPlotWnd(CPlatform& plat, const std::vector<Selection>& vSel, AnalyzerMode iMode,
                                 double dConfidence, QWidget* pParent)
    : QWidget(pParent)
    , platform(plat)
    , model(vSel, iMode, dConfidence)
{
    setObjectName(VARNEXA_OBJECT_NAME(IDC_PLOT));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Platforms that cannot move the pointer get the cross-hair; on X11 a refused warp switches
    // to it at the first arrow key.
    const QString sPlatform = QGuiApplication::platformName();
    const bool bCanWarp = sPlatform == QLatin1String("xcb") || sPlatform == QLatin1String("windows")
        || sPlatform == QLatin1String("cocoa");
    iKeyPointer = bCanWarp ? KeyPointer::Warp : KeyPointer::CrossHair;
}

CRecoverPlotWnd::~CRecoverPlotWnd() = default;

void CRecoverPlotWnd::f_update_plot_rect()
{
    plotRect = f_inset_rect(size());
}

QImage CRecoverPlotWnd::f_draw_regions(QSize imageSize, const PlotRect& plot, QWidget* pMessageParent,
                                       qreal dPixelRatio) const
{
    // On a screen of more pixels than points the image has the screen's pixels, and each pixel of
    // a pattern becomes a whole number of them: scaled by 1.5 the two patterns would smear into
    // like greys, at 2 they stay the same lines and checks, coarser.
    const QSize pixels = (QSizeF(imageSize) * dPixelRatio).toSize();
    QImage layer(pixels, QImage::Format_RGB32);
    layer.setDevicePixelRatio(dPixelRatio);
    layer.fill(Qt::white);
    QImage scratch(pixels, QImage::Format_RGB32);
    scratch.setDevicePixelRatio(dPixelRatio);
    scratch.fill(Qt::white);
    const qreal dPatternScale = std::max<qreal>(1.0, std::round(dPixelRatio)) / dPixelRatio;
    auto f_scaled = [dPatternScale](const QBrush& brush) {
        QBrush scaled(brush);
        if (dPatternScale != 1.0) {
            scaled.setTransform(QTransform::fromScale(dPatternScale, dPatternScale));
        }
        return scaled;
    };
    const QBrush preferredBrush = f_scaled(f_preferred_brush());
    const QBrush worseBrush = f_scaled(f_worse_brush());
    const QRect bounds(QPoint(0, 0), imageSize);
    const QPen framePen = f_cosmetic_pen(QColor(4, 0, 0), Qt::SolidLine);

    QPainter combine(&layer);
    combine.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    QRect dirty; // the part of the scratch image that is no longer white
    for (const Region& region : model.f_get_regions()) {
        if (region.points.size() < 2) {
            if (pMessageParent) {
                f_message_box(pMessageParent, QStringLiteral("Error: Failed to create RGN"));
            }
            continue;
        }
        const std::optional<QPolygonF> corners = f_region_polygon(region, plot, imageSize);
        if (!corners) {
            continue; // wholly outside the window
        }
        const QPolygonF& polygon = *corners;
        const QBrush& brush = region.kind == RegionKind::Preferred ? preferredBrush : worseBrush;
        const bool bFrame =
            (region.kind == RegionKind::Preferred && bRpFrontier) || (region.kind == RegionKind::Worse && bRwBorders);
        if (!bFrame) {
            // Without a frame the region's own pixels are just its pattern inside it, and white
            // elsewhere is the AND's identity: filling straight into the image through the same
            // AND gives the same pixels without a scratch image of the window's size.
            combine.setPen(Qt::NoPen);
            combine.setBrush(brush);
            combine.drawPolygon(polygon, Qt::OddEvenFill);
            continue;
        }

        QPainter painter(&scratch);
        if (!dirty.isEmpty()) {
            painter.fillRect(dirty, Qt::white);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
        // The frame is drawn over the region's own pattern before the AND, as one region.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(framePen);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
        painter.end();

        // White leaves the image as it is, black turns it black: overlapping areas show the
        // union of their patterns whatever the order.
        const QRect box = polygon.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & bounds;
        if (!box.isEmpty()) {
            combine.drawImage(QRectF(box), scratch,
                              QRectF(QPointF(box.topLeft()) * dPixelRatio, QSizeF(box.size()) * dPixelRatio));
        }
        dirty = box;
    }
    return layer;
}

namespace {

// The union of the outlines, merged pairwise so that each merge stays small: budget triangles of
// a thousand choices make an outline of a few corners, which any viewer fills at once, where the
// thousand overlapping triangles cost a viewer seconds.
QPainterPath f_unite(std::vector<QPainterPath> vPaths)
{
    while (vPaths.size() > 1) {
        std::vector<QPainterPath> vNext;
        vNext.reserve(vPaths.size() / 2 + 1);
        for (size_t k = 0; k + 1 < vPaths.size(); k += 2) {
            vNext.push_back(vPaths[k].united(vPaths[k + 1]));
        }
        if (vPaths.size() % 2 == 1) {
            vNext.push_back(std::move(vPaths.back()));
        }
        vPaths = std::move(vNext);
    }
    QPainterPath united = vPaths.empty() ? QPainterPath() : std::move(vPaths.front());
    united.setFillRule(Qt::OddEvenFill); // the merged outlines no longer overlap
    return united;
}

} // namespace

PlotAreas CRecoverPlotWnd::f_area_paths(QSize imageSize, const PlotRect& plot) const
{
    std::vector<QPainterPath> vPreferred, vWorse;
    PlotAreas areas;
    for (const Region& region : model.f_get_regions()) {
        const std::optional<QPolygonF> polygon = f_region_polygon(region, plot, imageSize);
        if (region.points.size() < 2 || !polygon) {
            continue;
        }
        const bool bPreferred = region.kind == RegionKind::Preferred;
        QPainterPath path;
        path.addPolygon(*polygon);
        path.closeSubpath();
        (bPreferred ? vPreferred : vWorse).push_back(std::move(path));
        if ((bPreferred && bRpFrontier) || (!bPreferred && bRwBorders)) {
            areas.vFrames.push_back(*polygon);
        }
    }
    areas.preferred = f_unite(std::move(vPreferred));
    areas.worse = f_unite(std::move(vWorse));
    return areas;
}

QPen f_hypothetical_pen(bool bConsistent, bool bScalable)
{
    if (bConsistent) {
        return QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }
    QPen pen = f_cosmetic_pen(Qt::black, Qt::DotLine);
    pen.setCosmetic(!bScalable);
    return pen;
}

void CRecoverPlotWnd::f_draw_marks(QPainter& painter, QSize imageSize, const PlotRect& plot, bool bSmooth) const
{
    // A figure's lines scale with it, so that a print at three times the size keeps their weight.
    auto f_pen = [bSmooth](const QColor& color, Qt::PenStyle iStyle) {
        QPen pen = f_cosmetic_pen(color, iStyle);
        pen.setCosmetic(!bSmooth);
        return pen;
    };
    const QPen gridPen = f_pen(QColor(200, 200, 200), Qt::DotLine);
    const QPen linePen = f_hypothetical_pen(false, bSmooth);
    const QPen thickPen = f_hypothetical_pen(true, bSmooth);
    const QPen haloPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    const QPen haloThickPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen defaultPen = f_pen(Qt::black, Qt::SolidLine);
    const QRectF clip = f_clip_rect(imageSize);
    const int L = plot.left;
    const int B = plot.bottom;
    const double s = f_scale(plot);
    const double dMarkLimit = (plot.bottom - plot.top) / s; // marks only below this value
    const int iRight = f_value_to_column(L, PLOT_MAX, 0.0, s);
    const int iTop = f_value_to_row(B, PLOT_MAX, 0.0, s);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(f_label_font(font()));
    painter.setPen(defaultPen);
    painter.setBrush(Qt::white);

    // Hold axis, vertical: labels, ticks and grid lines every 10, short ticks every 5.
    for (int t = 0; t <= 100 && t < dMarkLimit; t += 10) {
        const int r = f_value_to_row(B, t, 0.0, s);
        painter.setPen(defaultPen);
        painter.drawText(QRect(L - 30, r - 5, 25, 10), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(f_format_int(t)));
        painter.drawLine(L - 5, r, L, r);
        painter.setPen(gridPen);
        painter.drawLine(L, r, iRight, r);
    }
    painter.setPen(defaultPen);
    for (int t = 0; t <= 100 && t < dMarkLimit; t += 5) {
        const int r = f_value_to_row(B, t, 0.0, s);
        painter.drawLine(L - 3, r, L, r);
    }

    // Pass axis, horizontal: bounded by the same value from the height.
    for (int t = 0; t <= 100 && t < dMarkLimit; t += 10) {
        const int c = f_value_to_column(L, t, 0.0, s);
        painter.setPen(defaultPen);
        painter.drawText(QRect(c - 12, B + 5, 25, 10), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(f_format_int(t)));
        painter.drawLine(c, B + 5, c, B);
        painter.setPen(gridPen);
        painter.drawLine(c, B, c, iTop);
    }
    painter.setPen(defaultPen);
    for (int t = 0; t <= 100 && t < dMarkLimit; t += 5) {
        const int c = f_value_to_column(L, t, 0.0, s);
        painter.drawLine(c, B + 3, c, B);
    }

    const QPoint axes[] = {{L, iTop}, {L, B}, {iRight, B}};
    painter.drawPolyline(axes, 3);

    // The axes' names, in the margins beside their labels.
    painter.save();
    QFont names = f_label_font(font());
    names.setPixelSize(13);
    painter.setFont(names);
    const int iSide = std::max(1, std::min(plot.right - plot.left, plot.bottom - plot.top));
    painter.drawText(QRect(L, B + 22, iSide, 20), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Pass"));
    painter.translate(12, B - iSide / 2);
    painter.rotate(-90);
    painter.drawText(QRect(-iSide / 2, -10, iSide, 20), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Hold"));
    painter.restore();
    // Diagonal lines and circles are smoothed in a figure; the screen keeps its exact pixels.
    painter.setRenderHint(QPainter::Antialiasing, bSmooth);

    // Hypothetical budget lines: thick where a choice there keeps the data consistent, dotted
    // where it does not.
    // A figure ends them at the square's edge; the window draws them on into its margins.
    const QRectF lineClip = bSmooth ? QRectF(QPointF(L, iTop), QPointF(iRight, B)) : clip;
    for (const HypotheticalSet& set : model.f_get_sets()) {
        for (size_t k = 0; k + 1 < set.vertices.size(); ++k) {
            const LinePoint& a = set.vertices[k];
            const LinePoint& b = set.vertices[k + 1];
            painter.setPen(a.consistent ? thickPen : linePen);
            const QPoint p(f_value_to_column(L, a.x, 0.0, s), f_value_to_row(B, a.y, 0.0, s));
            const QPoint q(f_value_to_column(L, b.x, 0.0, s), f_value_to_row(B, b.y, 0.0, s));
            // A white edge keeps the line readable over the patterned areas.
            painter.setPen(a.consistent ? haloThickPen : haloPen);
            f_draw_clipped_line(painter, p, q, lineClip);
            painter.setPen(a.consistent ? thickPen : linePen);
            f_draw_clipped_line(painter, p, q, lineClip);
        }
    }
    painter.setPen(defaultPen);

    if (bShowSelections) {
        for (const Selection& sel : model.f_get_selections()) {
            if (const auto box = f_circle_box(plot, sel.pass, sel.hold, kChoiceDiameter, imageSize)) {
                painter.drawEllipse(*box);
            }
        }
    }
    f_draw_curve(painter, plot, s);
    const auto [x, y] = model.f_get_test_point();
    if (x >= PLOT_MIN && x <= PLOT_MAX) {
        if (const auto box = f_circle_box(plot, x, y, kTestBundleDiameter, imageSize)) {
            painter.drawEllipse(*box);
        }
    }
}

void CRecoverPlotWnd::f_render()
{
    CWaitCursor wait;
    image = QImage();
    f_update_plot_rect();
    if (size().isEmpty()) {
        return;
    }
    QImage next = f_draw_regions(size(), plotRect, this, devicePixelRatioF());
    QPainter painter(&next);
    f_draw_marks(painter, size(), plotRect);
    painter.end();
    image = std::move(next);
}

void CRecoverPlotWnd::f_init_view()
{
    CWaitCursor wait;
    model.f_clear_recovery();
    f_render();
    highlight.reset();
    iHighlighted = -1;
    update();
    setFocus(Qt::OtherFocusReason);
    model.f_compute_baseline();
}

void CRecoverPlotWnd::f_activate()
{
    bActive = true;
    update();
}

void CRecoverPlotWnd::f_set_show_selections(bool bShow)
{
    if (bShow != bShowSelections) {
        bShowSelections = bShow;
        f_render();
        update();
    }
}

void CRecoverPlotWnd::f_set_rw_borders(bool bShow)
{
    if (bShow != bRwBorders) {
        bRwBorders = bShow;
        f_render();
        update();
    }
}

void CRecoverPlotWnd::f_set_rp_frontier(bool bShow)
{
    if (bShow != bRpFrontier) {
        bRpFrontier = bShow;
        f_render();
        update();
    }
}

void CRecoverPlotWnd::f_recover_at_pixel(int iColumn, int iRow)
{
    setFocus(Qt::OtherFocusReason);
    const double x = f_column_to_value(plotRect.left, iColumn, f_scale(plotRect));
    const double y = f_row_to_value(plotRect.bottom, iRow, f_scale(plotRect));
    {
        CWaitCursor wait;
        if (model.f_recover_at(x, y)) {
            f_render();
            update();
        }
    }
    // Also after a point outside the square: the dialog then rewrites the unchanged test point.
    if (QWidget* pParent = parentWidget() ? window() : nullptr) {
        QCoreApplication::postEvent(pParent, new QEvent(static_cast<QEvent::Type>(WM_RECOVER_PICKED)));
    }
}

void CRecoverPlotWnd::f_highlight_at(int iColumn, int iRow)
{
    if (!bActive) {
        return;
    }
    setFocus(Qt::OtherFocusReason);
    const int L = plotRect.left;
    const int B = plotRect.bottom;
    const double s = f_scale(plotRect);
    iHighlighted = model.f_find_nearest_sel(f_column_to_value(L, iColumn, s), f_row_to_value(B, iRow, s));
    f_place_highlight();
    update();
}

void CRecoverPlotWnd::f_place_highlight()
{
    if (iHighlighted < 0 || static_cast<size_t>(iHighlighted) >= model.f_get_selections().size()) {
        highlight.reset();
        return;
    }
    const int L = plotRect.left;
    const int B = plotRect.bottom;
    const double s = f_scale(plotRect);
    const Selection& sel = model.f_get_selections()[static_cast<size_t>(iHighlighted)];
    highlight = PlotHighlight{f_value_to_column(L, sel.maxPass, 0.0, s), f_value_to_row(B, sel.maxHold, 0.0, s),
                              f_value_to_column(L, sel.pass, 0.0, s), f_value_to_row(B, sel.hold, 0.0, s)};
}

void CRecoverPlotWnd::f_set_key_pointer(KeyPointer iPointer)
{
    iKeyPointer = iPointer;
    if (iPointer == KeyPointer::Warp && crossHair) {
        crossHair.reset();
        update();
    }
}

void CRecoverPlotWnd::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(this);
    if (!bActive) {
        painter.fillRect(rect(), QColor(155, 155, 155));
        return;
    }
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::white);
    } else {
        const qreal dRatio = image.devicePixelRatio();
        painter.drawImage(QRectF(pEvent->rect()), image,
                          QRectF(QPointF(pEvent->rect().topLeft()) * dRatio, QSizeF(pEvent->rect().size()) * dRatio));
    }
    f_update_plot_rect();
    const int L = plotRect.left;
    const int B = plotRect.bottom;
    const QRectF clip = f_clip_rect(size());
    if (highlight) {
        // The choice's budget line, then guides from the hold axis to the bundle and down to
        // the pass axis; each over a white edge, readable over the patterned areas.
        const QPen pens[] = {QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap), f_cosmetic_pen(Qt::black, Qt::SolidLine)};
        for (const QPen& pen : pens) {
            painter.setPen(pen);
            f_draw_clipped_line(painter, {L, highlight->hy}, {highlight->hx, B}, clip);
            f_draw_clipped_line(painter, {L, highlight->cy}, {highlight->cx, highlight->cy}, clip);
            f_draw_clipped_line(painter, {highlight->cx, highlight->cy}, {highlight->cx, B}, clip);
        }
    }
    if (crossHair) {
        const QPoint c = *crossHair;
        painter.setPen(f_cosmetic_pen(QColor(0, 0, 255), Qt::SolidLine));
        painter.drawLine(c.x() - 8, c.y(), c.x() - 2, c.y());
        painter.drawLine(c.x() + 2, c.y(), c.x() + 8, c.y());
        painter.drawLine(c.x(), c.y() - 8, c.x(), c.y() - 2);
        painter.drawLine(c.x(), c.y() + 2, c.x(), c.y() + 8);
        painter.drawPoint(c);
    }
}

void CRecoverPlotWnd::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    if (!image.isNull() && image.size() != size()) {
        f_render();
    }
    f_update_plot_rect();
    if (highlight) {
        f_place_highlight(); // the same choice at the new scale
    }
}

void CRecoverPlotWnd::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QPoint pos = pEvent->position().toPoint();
    if (pos != lastMouse) {
        lastMouse = pos;
        if (crossHair) {
            crossHair.reset(); // the mouse takes over from the keyboard
            update();
        }
    }
    QWidget::mouseMoveEvent(pEvent);
}

void CRecoverPlotWnd::mouseReleaseEvent(QMouseEvent* pEvent)
{
    const QPoint pos = pEvent->position().toPoint();
    lastMouse = pos;
    if (crossHair) {
        crossHair.reset();
        update();
    }
    if (pEvent->button() == Qt::LeftButton) {
        if (bActive) {
            f_recover_at_pixel(pos.x(), pos.y());
        }
    } else if (pEvent->button() == Qt::RightButton) {
        f_highlight_at(pos.x(), pos.y());
        // Inside the square a right click highlights; outside it, in the margins, it also
        // offers the plot's menu.
        if (bActive
            && f_outside_square(f_column_to_value(plotRect.left, pos.x(), f_scale(plotRect)),
                                f_row_to_value(plotRect.bottom, pos.y(), f_scale(plotRect)))) {
            f_show_context_menu(pos);
        }
    }
    QWidget::mouseReleaseEvent(pEvent);
}

QPoint CRecoverPlotWnd::f_key_position() const
{
    return crossHair ? *crossHair : mapFromGlobal(QCursor::pos(screen()));
}

void CRecoverPlotWnd::f_move_by_key(int dx, int dy)
{
    if (iKeyPointer == KeyPointer::Warp) {
        const QPoint target = QCursor::pos(screen()) + QPoint(dx, dy);
        QCursor::setPos(screen(), target);
        if (QCursor::pos(screen()) == target) {
            return;
        }
        iKeyPointer = KeyPointer::CrossHair; // the platform refused to move the pointer
    }
    // The cross-hair starts where the pointer is, or in the middle of the square when the
    // pointer is elsewhere.
    QPoint c = crossHair ? *crossHair : mapFromGlobal(QCursor::pos(screen()));
    if (!crossHair && !rect().contains(c)) {
        c = QPoint(f_value_to_column(plotRect.left, 50.0, 0.0, f_scale(plotRect)),
                   f_value_to_row(plotRect.bottom, 50.0, 0.0, f_scale(plotRect)));
    }
    c += QPoint(dx, dy);
    crossHair = QPoint(std::clamp(c.x(), 0, std::max(0, width() - 1)), std::clamp(c.y(), 0, std::max(0, height() - 1)));
    update();
}

void CRecoverPlotWnd::keyPressEvent(QKeyEvent* pEvent)
{
    switch (pEvent->key()) {
    case Qt::Key_Left:
        f_move_by_key(-1, 0);
        break;
    case Qt::Key_Right:
        f_move_by_key(1, 0);
        break;
    case Qt::Key_Up:
        f_move_by_key(0, -1);
        break;
    case Qt::Key_Down:
        f_move_by_key(0, 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The plot keeps Enter: it places the test bundle instead of ending the dialog.
        const QPoint pos = f_key_position();
        f_recover_at_pixel(pos.x(), pos.y());
        break;
    }
    case Qt::Key_Space: {
        const QPoint pos = f_key_position();
        f_highlight_at(pos.x(), pos.y());
        QWidget::keyPressEvent(pEvent);
        return;
    }
    case Qt::Key_F10:
        if (pEvent->modifiers() == Qt::ShiftModifier && bActive) {
            f_show_context_menu(crossHair ? *crossHair : rect().center());
            break;
        }
        QWidget::keyPressEvent(pEvent);
        return;
    default:
        QWidget::keyPressEvent(pEvent);
        return;
    }
    pEvent->accept();
}

void CRecoverPlotWnd::contextMenuEvent(QContextMenuEvent* pEvent)
{
    // The right button's release highlights a choice and opens the menu from the margins; only
    // the keyboard's menu key opens it here (Shift+F10 in keyPressEvent).
    if (pEvent->reason() != QContextMenuEvent::Mouse && bActive) {
        f_show_context_menu(crossHair ? *crossHair : pEvent->pos());
    }
    pEvent->accept();
}

void CRecoverPlotWnd::f_show_context_menu(const QPoint& pos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PlotMenu"));
    QAction* pSave = menu.addAction(QStringLiteral("Save Plot..."));
    pSave->setObjectName(VARNEXA_OBJECT_NAME(IDM_SAVE_PLOT));
    pSave->setEnabled(!image.isNull());
    QAction* pPrint = menu.addAction(QStringLiteral("Save Plot for Print (PNG, 3x)..."));
    pPrint->setObjectName(QStringLiteral("SavePlotForPrint"));
    pPrint->setEnabled(!image.isNull());
    QAction* pChosen = menu.exec(mapToGlobal(pos));
    if (pChosen == pSave) {
        f_on_save_plot();
    } else if (pChosen == pPrint) {
        f_on_save_plot(kPrintScale);
    }
}

void CRecoverPlotWnd::f_set_user(const QString& sUserId)
{
    sUser = sUserId;
}

bool CRecoverPlotWnd::f_save_plot(const QString& sPath, int iScale) const
{
    if (image.isNull()) {
        return false;
    }
    if (!CRecoverFigure(*this).f_save(sPath, iScale)) {
        return false;
    }
    vSavedSets = f_set_limits();
    bSavedOnce = true;
    return true;
}

std::vector<std::pair<double, double>> CRecoverPlotWnd::f_set_limits() const
{
    std::vector<std::pair<double, double>> vLimits;
    for (const HypotheticalSet& set : model.f_get_sets()) {
        vLimits.emplace_back(set.maxHold, set.maxPass);
    }
    std::sort(vLimits.begin(), vLimits.end());
    return vLimits;
}

bool CRecoverPlotWnd::f_has_unsaved_sets() const
{
    return !model.f_get_sets().empty() && (!bSavedOnce || vSavedSets != f_set_limits());
}

void CRecoverPlotWnd::f_on_save_plot(int iScale)
{
    const QString sFilter = iScale > 1 ? QStringLiteral("PNG Image (*.png)|*.png||")
                                       : QStringLiteral("PNG Image (*.png)|*.png|SVG Image (*.svg)|*.svg||");
    const QString sPath = platform.f_file_name(this, {true, sFilter, QStringLiteral("png"), {}});
    if (sPath.isEmpty()) {
        return;
    }
    bool bSaved = false;
    {
        CWaitCursor wait;
        bSaved = f_save_plot(sPath, iScale);
    }
    if (!bSaved) {
        f_message_box(this, QStringLiteral("Could not save the plot to ") + sPath);
    }
}

} // namespace varnexa::ui
