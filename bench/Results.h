#pragma once
// Every value the benchmark measured, and the median and spread of each figure.
//
// A figure is one thing measured ("full run") for one contender ("product") on one platform
// ("xcb"); each repetition adds one value to it.

#include <string>
#include <vector>

struct Sample {
    std::string figure, platform, contender, unit;
    int rep = 0;
    double value = 0;
};

struct Summary {
    double median = 0, low = 0, high = 0;  // the median, the smallest and the largest value
    int count = 0;
    explicit operator bool() const { return count > 0; }
};

class Results {
public:
    void Add(Sample sample) { samples_.push_back(std::move(sample)); }
    const std::vector<Sample>& Samples() const { return samples_; }

    std::vector<double> Values(const std::string& figure, const std::string& platform,
                               const std::string& contender) const;
    Summary Summarize(const std::string& figure, const std::string& platform, const std::string& contender) const;
    // The value of one repetition, or NaN.
    double Value(const std::string& figure, const std::string& platform, const std::string& contender, int rep) const;

private:
    std::vector<Sample> samples_;
};

// "412.3 [398.1 – 460.2]", to the given number of decimals.
std::string Format(const Summary& s, int decimals);
