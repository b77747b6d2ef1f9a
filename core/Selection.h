// One observed choice of a budget experiment: the chosen bundle and the limits of its budget line.
#pragma once

namespace varnexa {

// The budget line runs from (maxHold, 0) to (0, maxPass); values are kept exactly as loaded.
struct Selection
{
    double hold = 0.0;
    double pass = 0.0;
    double maxHold = 0.0;
    double maxPass = 0.0;

    friend bool operator==(const Selection&, const Selection&) = default;
};

} // namespace varnexa
