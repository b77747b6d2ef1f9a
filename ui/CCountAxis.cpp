#include "ui/CCountAxis.h"

#include <QValueAxis>

#include <algorithm>

namespace varnexa::ui {

void f_set_count_axis(QValueAxis* pAxis, uint64_t iMost)
{
    iMost = std::max<uint64_t>(iMost, 1);
    // At most about five intervals: the smallest round step that keeps them so.
    uint64_t iStep = 1;
    for (uint64_t iPower = 1;; iPower *= 10) {
        const uint64_t vSteps[] = {iPower, 2 * iPower, 5 * iPower};
        const uint64_t* pFit =
            std::find_if(std::begin(vSteps), std::end(vSteps), [&](uint64_t k) { return iMost <= 5 * k; });
        if (pFit != std::end(vSteps)) {
            iStep = *pFit;
            break;
        }
    }
    const uint64_t iIntervals = (iMost + iStep - 1) / iStep;
    pAxis->setTickType(QValueAxis::TicksFixed);
    pAxis->setRange(0.0, static_cast<double>(iIntervals * iStep));
    pAxis->setTickCount(static_cast<int>(iIntervals) + 1);
    pAxis->setMinorTickCount(0);
    pAxis->setLabelFormat(QStringLiteral("%d"));
}

} // namespace varnexa::ui
