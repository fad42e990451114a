#include "Results.h"

#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::vector<double> Results::Values(const std::string& figure, const std::string& platform,
                                    const std::string& contender) const
{
    std::vector<double> values;
    for (const Sample& s : samples_)
        if (s.figure == figure && s.platform == platform && s.contender == contender)
            values.push_back(s.value);
    return values;
}

Summary Results::Summarize(const std::string& figure, const std::string& platform, const std::string& contender) const
{
    const std::vector<double> values = Values(figure, platform, contender);
    Summary s;
    s.count = int(values.size());
    if (values.empty())
        return s;
    s.median = Median(values);
    s.low = *std::min_element(values.begin(), values.end());
    s.high = *std::max_element(values.begin(), values.end());
    return s;
}

double Results::Value(const std::string& figure, const std::string& platform, const std::string& contender,
                      int rep) const
{
    for (const Sample& s : samples_)
        if (s.figure == figure && s.platform == platform && s.contender == contender && s.rep == rep)
            return s.value;
    return NAN;
}

std::string Format(const Summary& s, int decimals)
{
    if (!s)
        return "-";
    char text[96];
    if (s.count == 1)
        std::snprintf(text, sizeof text, "%.*f", decimals, s.median);
    else
        std::snprintf(text, sizeof text, "%.*f [%.*f – %.*f]", decimals, s.median, decimals, s.low, decimals, s.high);
    return text;
}
