#pragma once

// Medians, spreads and the table rows every benchmark prints. A figure is a
// median over rounds; its spread is the lowest and highest round. A ratio is
// taken within each round, from samples measured alternately with their
// baseline in that round, and summarised the same way.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace corvane::bench {

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The 99th percentile: the sample that 99 in 100 do not exceed.
inline double p99(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

inline double lowest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
inline double highest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// "1.23 (1.10–1.40)": the median and the spread, with `digits` decimals.
inline std::string figure(const std::vector<double>& v, int digits, const char* unit = "") {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*f%s (%.*f–%.*f)", digits, median(v), unit, digits, lowest(v),
                  digits, highest(v));
    return buf;
}

// Samples of a measure and of its baseline, gathered round by round.
struct Paired {
    std::vector<double> measure;   // one value per round (that round's median)
    std::vector<double> baseline;  // the same for the baseline
    std::vector<double> ratio;     // measure / baseline, round by round

    void addRound(const std::vector<double>& a, const std::vector<double>& b) {
        const double ma = median(a);
        const double mb = median(b);
        measure.push_back(ma);
        baseline.push_back(mb);
        ratio.push_back(mb > 0 ? ma / mb : 0);
    }
    // A round of one sample and one baseline sample.
    void addRound(double a, double b) { addRound(std::vector<double>{a}, std::vector<double>{b}); }
    // A round against a baseline that is computed, not measured.
    void addRound(const std::vector<double>& a, double floor) {
        const double ma = median(a);
        measure.push_back(ma);
        baseline.push_back(floor);
        ratio.push_back(floor > 0 ? ma / floor : 0);
    }
};

inline void printHeader() {
    std::printf(
        "| measure | median (spread) | baseline | baseline median (spread) | ratio (spread) | "
        "rounds × samples |\n");
    std::printf("|---|---|---|---|---|---|\n");
}

inline void printRow(const char* what, const Paired& p, const char* baseline, int digits,
                     const char* unit, int samplesPerRound) {
    std::printf("| %s | %s | %s | %s | %s | %zu × %d |\n", what,
                figure(p.measure, digits, unit).c_str(), baseline,
                figure(p.baseline, digits, unit).c_str(), figure(p.ratio, 2, " ×").c_str(),
                p.measure.size(), samplesPerRound);
}

// A row without a baseline of its own.
inline void printPlainRow(const char* what, const std::vector<double>& v, int digits,
                          const char* unit, int samplesPerRound, const char* note = "") {
    std::printf("| %s | %s | %s | | | %zu × %d |\n", what, figure(v, digits, unit).c_str(), note,
                v.size(), samplesPerRound);
}

}  // namespace corvane::bench
