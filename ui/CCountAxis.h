// A chart's axis of counts: whole numbers at every tick, however few or many the counts are.
#pragma once

#include <cstdint>

class QValueAxis;

namespace varnexa::ui {

// The axis from 0 to a round top at or above iMost (at least 1), ticks a whole step apart
// (1, 2 or 5 times a power of ten) and labelled without decimals.
void f_set_count_axis(QValueAxis* pAxis, uint64_t iMost);

} // namespace varnexa::ui
