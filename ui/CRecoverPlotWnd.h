// The Recover dialog's plot: the square of the two goods with grid, ticks and labels, the areas
// revealed preferred and worse as patterned polygons combined by a bitwise AND, the hypothetical
// budget lines, the choices and the test bundle. Every change rebuilds one off-screen image;
// painting copies it and adds the highlighted budget line (and the keyboard cross-hair) on top.
// Saved figures (ui/CRecoverFigure) take their marks and the areas' outlines from here.
#pragma once

#include "recover/AfriatUtility.h"
#include "recover/RecoveryModel.h"

#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QPolygonF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QMenu;

namespace varnexa::ui {

class CPlatform;

// The plot rectangle in client pixels, edges as the drawing rules use them: right and bottom are
// the client size less 70, so its height is the client height less 140.
struct PlotRect
{
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;

    friend bool operator==(const PlotRect&, const PlotRect&) = default;
};

// Pixel positions of the highlighted choice: (hx, B) and (L, hy) end its budget line, (cx, cy) is
// the bundle itself.
struct PlotHighlight
{
    int hx = 0;
    int hy = 0;
    int cx = 0;
    int cy = 0;

    friend bool operator==(const PlotHighlight&, const PlotHighlight&) = default;
};

// The areas as vector outlines: one path per kind, each the union of that kind's polygons, and
// the outlines that get a frame under the current options.
struct PlotAreas
{
    QPainterPath preferred;
    QPainterPath worse;
    std::vector<QPolygonF> vFrames;
};

// Drawing pieces shared by the window and its figures.
inline constexpr int kPlotInset = 70; // the plot rectangle's margin on every side
QFont f_label_font(const QFont& base);
// The pen of a hypothetical budget line's piece: thick where a choice there keeps the choices
// consistent, dotted where not; bScalable for a figure, whose lines grow with it.
QPen f_hypothetical_pen(bool bConsistent, bool bScalable);
// The recovered utility's indifference curve, on screen, in figures and in their legend.
QPen f_curve_pen();
inline constexpr int kChoiceDiameter = 4;     // the circle of a choice
inline constexpr int kTestBundleDiameter = 6; // the circle of the test bundle
// A figure shows the areas inside the square only: its margins are white under the marks.
void f_clear_margins(QPainter& painter, QSize size, const PlotRect& plot);

class CRecoverPlotWnd : public QWidget
{
    Q_OBJECT
public:
    // How the arrow keys place a bundle: by moving the mouse pointer one pixel, or, where the
    // platform cannot move the pointer (Wayland, offscreen), by moving a drawn cross-hair.
    enum class KeyPointer {
        Warp,
        CrossHair,
    };

    // The model keeps a reference to vSel: the caller keeps it alive and unchanged for the
    // window's life.
    CRecoverPlotWnd(CPlatform& platform, const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence,
                    QWidget* pParent = nullptr);
    CRecoverPlotWnd(CPlatform&, std::vector<Selection>&&, AnalyzerMode, double, QWidget* = nullptr) = delete;
    ~CRecoverPlotWnd() override;

    RecoveryModel& f_model() { return model; }
    const RecoveryModel& f_model() const { return model; }

    // Rebuilds the off-screen image from the model and the display options, at the window's size.
    void f_render();
    // Once, from the dialog's initialisation: no regions, a first image, no highlight, the
    // keyboard focus, then the baseline violation count for the hypothetical sets.
    void f_init_view();
    // Until this is called the window shows plain grey and ignores the mouse.
    void f_activate();
    bool f_is_active() const { return bActive; }

    // Each re-renders only when the value changes.
    void f_set_show_selections(bool bShow);
    void f_set_rw_borders(bool bShow);
    void f_set_rp_frontier(bool bShow);
    bool f_show_selections() const { return bShowSelections; }
    bool f_rw_borders() const { return bRwBorders; }
    bool f_rp_frontier() const { return bRpFrontier; }
    // The indifference curve of the recovered utility through the test bundle, drawn beside the
    // areas (CRecoverPlotCurve.cpp); Afriat's numbers are worked out the first time it is on.
    void f_set_indifference_curve(bool bShow);
    bool f_indifference_curve() const { return bCurve; }
    // The curve's corners in value coordinates as drawn now: none when off, without a test
    // bundle, or when the user has no numbers.
    std::vector<ValuePoint> f_curve_points() const;
    // What the title says of the curve: empty when off; else "indifference curve", with the
    // choices of exact V left out for a user that fails GARP, or why there is none.
    QString f_curve_note() const;

    // The bundle under a client pixel becomes the test bundle (when it lies in the square); then
    // WM_RECOVER_PICKED is posted to the parent, whether or not the point was taken.
    void f_recover_at_pixel(int iColumn, int iRow);
    // Highlights the choice nearest to a client pixel (within 10 units), or switches the
    // highlight off.
    void f_highlight_at(int iColumn, int iRow);

    const QImage& f_image() const { return image; }
    PlotRect f_plot_rect() const { return plotRect; }
    // The areas as the screen shows them, at dPixelRatio screen pixels a point.
    QImage f_draw_regions(QSize imageSize, const PlotRect& plot, QWidget* pMessageParent,
                          qreal dPixelRatio = 1.0) const;
    std::optional<PlotHighlight> f_highlight() const { return highlight; }

    // The plot's least side: a square of 200 pixels (2 per unit) inside the margins.
    static constexpr int kMinimumSide = 340;

    void f_set_key_pointer(KeyPointer iPointer);
    // The cross-hair's client position while it is shown.
    std::optional<QPoint> f_cross_hair() const { return crossHair; }

    // Writes the figure (ui/CRecoverFigure) and remembers the sets it holds. False when there is
    // no image yet or the file cannot be written.
    bool f_save_plot(const QString& sPath, int iScale = 1) const;
    // "Save Plot..." (PNG or SVG) and "Save Plot for Print" (PNG at kPrintScale): asks the
    // platform for a file name, then saves; a failure shows a message.
    void f_on_save_plot(int iScale = 1);
    static constexpr int kPrintScale = 3;

    // The user named in the figure's title.
    void f_set_user(const QString& sUserId);
    const QString& f_user() const { return sUser; }
    // Hypothetical sets that a saved plot does not hold: any set when none was saved, else a list
    // other than the one last saved (an empty list loses nothing).
    bool f_has_unsaved_sets() const;

    PlotAreas f_area_paths(QSize imageSize, const PlotRect& plot) const;
    // Grid, ticks, labels, axes and their names, hypothetical lines and circles: the same code
    // draws into the image and into a figure. bSmooth: a figure's, with lines that scale with the
    // painter and smoothed diagonals and circles.
    void f_draw_marks(QPainter& painter, QSize imageSize, const PlotRect& plot, bool bSmooth = false) const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    void f_update_plot_rect();
    // The highlight's pixel positions from the highlighted choice at the current scale.
    void f_place_highlight();
    // The regions alone, each patterned polygon ANDed into a white image of that size. A region
    // that cannot be made into a polygon is reported in a message box owned by pMessageParent
    // (none when it is null) and skipped.
    // Where the keyboard acts: the cross-hair while shown, else the mouse pointer.
    QPoint f_key_position() const;
    void f_move_by_key(int dx, int dy);
    void f_show_context_menu(const QPoint& pos);
    void f_draw_curve(QPainter& painter, const PlotRect& plot, double dScale) const;

    CPlatform& platform;
    RecoveryModel model;
    bool bActive = false;
    PlotRect plotRect;
    std::optional<PlotHighlight> highlight;
    int iHighlighted = -1; // the highlighted choice's index, or -1
    bool bShowSelections = true;
    bool bRwBorders = false;
    bool bRpFrontier = false;
    bool bCurve = false;
    std::optional<AfriatOutcome> curveUtility; // once the curve was first on
    QImage image;                              // null until the first f_render
    QString sUser;
    // The sets' limits, sorted, when the plot was last saved: a set deleted and another added
    // since then is a change, though the count is the same.
    mutable std::vector<std::pair<double, double>> vSavedSets;
    mutable bool bSavedOnce = false;
    std::vector<std::pair<double, double>> f_set_limits() const;

    KeyPointer iKeyPointer = KeyPointer::Warp;
    std::optional<QPoint> crossHair;
    QPoint lastMouse{-1, -1};
};

} // namespace varnexa::ui
