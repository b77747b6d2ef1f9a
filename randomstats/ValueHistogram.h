// The histograms of a random-statistics run and the texts it shows: averages, histogram lines
// and the elapsed time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnexa {

// R bins over [0, 1): bin i holds [i/R, (i+1)/R). A value lands in the bin R * v truncated toward
// zero when that index lies in 0 to R - 1 (so a value a little below 0 lands in bin 0); any other
// value (1 itself, -1 for E+V under WARP) is counted in no bin; the values of exactly 1 (a
// consistent simulated user) are counted on their own.
class ValueHistogram
{
public:
    explicit ValueHistogram(unsigned iResolution);

    void f_count(double v);

    // R lines "[%g..%g):  \t%d / %d  (%g%%)\r\n": bounds i/R and (i+1)/R, counter i, iRounds and
    // the share counter * 100 / iRounds (0 when iRounds is 0). Rebuilt in full on every call.
    std::string f_text(uint64_t iRounds) const;

    // The line of the values of exactly 1, a bin of its own after the others, in the form of
    // theirs: "[1..1]:  \t%d / %d  (%g%%)\r\n".
    std::string f_ones_text(uint64_t iRounds) const;

    const std::vector<uint64_t>& f_counters() const { return vCounters; }

private:
    std::vector<uint64_t> vCounters;
    uint64_t iOnes = 0;
};

// "%g" of an average.
std::string f_average_text(double dAverage);

// Elapsed whole seconds as "%H:%M:%S" with the hours not wrapped at a day: 25 hours show as
// 25:00:00; minutes and seconds keep two digits. A negative span shows as 00:00:00.
std::string f_elapsed_text(int64_t iSeconds);

} // namespace varnexa
