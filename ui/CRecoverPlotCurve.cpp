// The Recover plot's indifference curve: the recovered utility's level set through the test
// bundle, from recover/IndifferenceCurve, drawn over the areas.
#include "ui/CRecoverPlotWnd.h"

#include "recover/IndifferenceCurve.h"
#include "ui/CWaitCursor.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace varnexa::ui {

void CRecoverPlotWnd::f_set_indifference_curve(bool bShow)
{
    if (bShow == bCurve) {
        return;
    }
    CWaitCursor wait;
    bCurve = bShow;
    if (bCurve && !curveUtility) {
        curveUtility = f_plot_utility(model.f_get_selections());
    }
    f_render();
    update();
}

std::vector<ValuePoint> CRecoverPlotWnd::f_curve_points() const
{
    const auto [x, y] = model.f_get_test_point();
    if (!bCurve || !curveUtility || curveUtility->status != AfriatStatus::Ok || x < PLOT_MIN) {
        return {};
    }
    const AfriatNumbers& numbers = curveUtility->numbers;
    const std::vector<Selection>& vSel = model.f_get_selections();
    return varnexa::f_indifference_curve(vSel, numbers, f_utility_at(numbers, f_bundle_costs(vSel, numbers, y, x)));
}

QString CRecoverPlotWnd::f_curve_note() const
{
    if (!bCurve || !curveUtility) {
        return {};
    }
    if (curveUtility->status != AfriatStatus::Ok) {
        return QStringLiteral("no indifference curve: %1")
            .arg(QString::fromStdString(f_afriat_status_text(curveUtility->status)));
    }
    if (curveUtility->vDropped.empty()) {
        return QStringLiteral("indifference curve");
    }
    QStringList vChoices;
    for (const int i : curveUtility->vDropped) {
        vChoices << QString::number(i + 1);
    }
    return QStringLiteral("indifference curve without exact V's choice%1 %2")
        .arg(vChoices.size() == 1 ? QString() : QStringLiteral("s"), vChoices.join(QStringLiteral(", ")));
}

void CRecoverPlotWnd::f_draw_curve(QPainter& painter, const PlotRect& plot, double dScale) const
{
    const std::vector<ValuePoint> vCurve = f_curve_points();
    if (vCurve.size() < 2) {
        return;
    }
    QPolygon line;
    for (const auto& [x, y] : vCurve) {
        line << QPoint(f_value_to_column(plot.left, x, 0.0, dScale), f_value_to_row(plot.bottom, y, 0.0, dScale));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // A white edge keeps the curve readable over the patterned areas, as the budget lines do.
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
    painter.setPen(QPen(QColor(0, 90, 200), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
    painter.restore();
}

} // namespace varnexa::ui
