#include "randomstats/ValueHistogram.h"

#include "core/NumberText.h"

namespace varnexa {

ValueHistogram::ValueHistogram(unsigned iResolution)
    : vCounters(iResolution, 0)
{
}

void ValueHistogram::f_count(double v)
{
    iOnes += v == 1.0 ? 1 : 0;
    const double dIndex = static_cast<double>(vCounters.size()) * v;
    // Compared as a double first: converting NaN or a value beyond the integers is undefined.
    if (!(dIndex > -1.0 && dIndex < static_cast<double>(vCounters.size()))) {
        return;
    }
    const auto index = static_cast<long long>(dIndex); // toward zero: just below 0 gives bin 0
    if (index >= 0 && static_cast<size_t>(index) < vCounters.size()) {
        ++vCounters[static_cast<size_t>(index)];
    }
}

namespace {

// "[lower..upper" then sClose and ":  \tcount / rounds  (share%)\r\n".
void f_append_bin_line(std::string& sText, double dLower, double dUpper, const char* sClose, uint64_t iCount,
                       uint64_t iRounds)
{
    const double dShare = iRounds == 0 ? 0.0 : static_cast<double>(iCount) * 100.0 / static_cast<double>(iRounds);
    sText += '[';
    f_append_g(sText, dLower);
    sText += "..";
    f_append_g(sText, dUpper);
    sText += sClose;
    sText += ":  \t";
    f_append_int(sText, static_cast<long long>(iCount));
    sText += " / ";
    f_append_int(sText, static_cast<long long>(iRounds));
    sText += "  (";
    f_append_g(sText, dShare);
    sText += "%)\r\n";
}

} // namespace

std::string ValueHistogram::f_text(uint64_t iRounds) const
{
    const double dR = static_cast<double>(vCounters.size());
    std::string sText;
    sText.reserve(vCounters.size() * 40);
    for (size_t i = 0; i < vCounters.size(); ++i) {
        f_append_bin_line(sText, static_cast<double>(i) / dR, static_cast<double>(i + 1) / dR, ")", vCounters[i],
                          iRounds);
    }
    return sText;
}

std::string ValueHistogram::f_ones_text(uint64_t iRounds) const
{
    std::string sText;
    f_append_bin_line(sText, 1.0, 1.0, "]", iOnes, iRounds);
    return sText;
}

std::string f_average_text(double dAverage)
{
    return f_format_g(dAverage);
}

std::string f_elapsed_text(int64_t iSeconds)
{
    if (iSeconds < 0) {
        iSeconds = 0;
    }
    const int64_t iHours = iSeconds / 3600;
    const int64_t iMinutes = iSeconds / 60 % 60;
    const int64_t iRest = iSeconds % 60;
    std::string sText;
    if (iHours < 10) {
        sText += '0';
    }
    f_append_int(sText, iHours);
    sText += ':';
    sText += static_cast<char>('0' + iMinutes / 10);
    sText += static_cast<char>('0' + iMinutes % 10);
    sText += ':';
    sText += static_cast<char>('0' + iRest / 10);
    sText += static_cast<char>('0' + iRest % 10);
    return sText;
}

} // namespace varnexa
