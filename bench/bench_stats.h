// What the C++ benchmarks share: timing one call, paired rounds that alternate which contender
// goes first, and the median with the quartiles and the extremes of a series, written the way
// bench_common.py writes them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Linear interpolation between the order statistics, as bench_common.quantile does, so that the
// median of an even count is the mean of the middle two (statistics.median).
inline double quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double position = static_cast<double>(values.size() - 1) * q;
    const size_t low = static_cast<size_t>(position);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (position - static_cast<double>(low));
}

inline double median(std::vector<double> values) {
    return quantile(std::move(values), 0.5);
}

struct Spread {
    double median = 0;
    double p25 = 0;
    double p75 = 0;
    double min = 0;
    double max = 0;
};

inline Spread spread_of(const std::vector<double>& values) {
    Spread s;
    if (values.empty()) {
        return s;
    }
    s.median = quantile(values, 0.5);
    s.p25 = quantile(values, 0.25);
    s.p75 = quantile(values, 0.75);
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    return s;
}

// "median X  (p25 X, p75 X; min X, max X)", each X written with the printf format `fmt` (one
// double, unit included: "%7.2f ms").
inline std::string spread_text(const std::vector<double>& values, const char* fmt) {
    const Spread s = spread_of(values);
    std::string out;
    const auto put = [&out, fmt](const char* label, double value) {
        char buffer[64];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
        std::snprintf(buffer, sizeof buffer, fmt, value);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
        out += label;
        out += buffer;
    };
    put("median ", s.median);
    put("  (p25 ", s.p25);
    put(", p75 ", s.p75);
    put("; min ", s.min);
    put(", max ", s.max);
    out += ")";
    return out;
}

// Each round's `numerators[i] / denominators[i]`: the ratio is taken within a round, so that load
// that slows both of a pair cancels out, and the series' median and spread are reported.
inline std::vector<double> ratio_series(const std::vector<double>& numerators,
                                        const std::vector<double>& denominators) {
    std::vector<double> ratios;
    const size_t count = std::min(numerators.size(), denominators.size());
    ratios.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ratios.push_back(numerators[i] / denominators[i]);
    }
    return ratios;
}

template <typename Fn> double time_ms(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The times of `rounds` paired rounds, in milliseconds, and their per-round ratios.
struct Paired {
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> ratios() const { return ratio_series(ours, peer); }
};

// Runs ours and the peer once each per round, ours first in even rounds and the peer first in odd
// ones, so that drift in the machine's load and whatever the first of a pair leaves warm fall on
// both alike.
template <typename Ours, typename Peer> Paired paired_rounds(int rounds, Ours&& ours, Peer&& peer) {
    Paired result;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            result.ours.push_back(time_ms(ours));
            result.peer.push_back(time_ms(peer));
        } else {
            result.peer.push_back(time_ms(peer));
            result.ours.push_back(time_ms(ours));
        }
    }
    return result;
}

} // namespace bench
