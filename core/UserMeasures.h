// What the examination of one user yields, as numbers: the results row's texts are made from
// this record, and the studies that average or bin the measures read it directly.
#pragma once

namespace varnexa {

struct UserMeasures
{
    int iViolations = 0;
    double dE = -1.0;  // Afriat's efficiency index; 1 without violations
    double dEV = -1.0; // the E+V index; -1 where it is not computed (WARP)
    int iEstimatedV = 0;
    long long iDataSize = 0; // number of choices

    friend bool operator==(const UserMeasures&, const UserMeasures&) = default;
};

} // namespace varnexa
