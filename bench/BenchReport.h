#pragma once

// How every benchmark reports what it measured, so that the figures of different programs read
// alike: each measure is taken once per repeat next to its reference in the same repeat, and is
// printed as one line holding the figure, the reference, their ratio, the goal and whether it was
// met; each a median of the repeats with its spread (lowest..highest). The machine's load
// average is printed when the benchmark starts and when it ends, since a figure taken on a busy
// machine reads differently from one taken on an idle one.
//
// Plain C++ only (no Qt), so that any benchmark can take it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A benchmark's command line: the row counts to measure, and "--repeat N" (3 when not given).
struct BenchArgs
{
    std::vector<long long> sizes;
    int repeat = 3;
};

inline BenchArgs benchArgs(int argc, char** argv, std::vector<long long> defaultSizes)
{
    BenchArgs args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repeat" && i + 1 < argc)
            args.repeat = std::max(1, std::atoi(argv[++i]));
        else
            args.sizes.push_back(std::atoll(argv[i]));
    }
    if (args.sizes.empty())
        args.sizes = std::move(defaultSizes);
    return args;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// The three load averages of /proc/loadavg ("1.02 0.87 0.66"), or "unknown".
inline std::string loadAverage()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return "unknown";
    double a = 0, b = 0, c = 0;
    const int got = std::fscanf(f, "%lf %lf %lf", &a, &b, &c);
    std::fclose(f);
    if (got != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

// A goal on the ratio figure/reference. Met when the median ratio is at most maxRatio (below it,
// when strict), or, with a slack, when the median of figure - reference is at most that slack in
// the figure's unit (a page of 2 ms may take twice psql's 1 ms: nobody sees that millisecond).
// A goal with no maxRatio is no goal: the line is printed for comparison only.
struct BenchGoal
{
    double maxRatio = -1;
    bool strict = false;
    double slack = 0;
    std::string text;   // how the goal is printed; made from the numbers when empty

    static BenchGoal atMost(double ratio, std::string text = {}) { return {ratio, false, 0, std::move(text)}; }
    static BenchGoal below(double ratio, std::string text = {}) { return {ratio, true, 0, std::move(text)}; }
    static BenchGoal atMostOrWithin(double ratio, double slack, std::string text = {})
    {
        return {ratio, false, slack, std::move(text)};
    }
    static BenchGoal none(std::string text = "none (for comparison)") { return {-1, false, 0, std::move(text)}; }
    bool isGoal() const { return maxRatio >= 0; }
};

struct BenchSpread
{
    double median = 0, low = 0, high = 0;
};
inline BenchSpread spreadOf(const std::vector<double>& v)
{
    if (v.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return {median(v), *lo, *hi};
}

inline std::string benchNumber(double x)
{
    char text[32];
    const double a = x < 0 ? -x : x;
    if (a == 0)
        std::snprintf(text, sizeof text, "0");
    else if (a >= 1000)
        std::snprintf(text, sizeof text, "%.0f", x);
    else if (a >= 100)
        std::snprintf(text, sizeof text, "%.1f", x);
    else if (a >= 0.1)
        std::snprintf(text, sizeof text, "%.2f", x);
    else
        std::snprintf(text, sizeof text, "%.2g", x);
    return text;
}

inline std::string benchSpreadText(const BenchSpread& s, const std::string& unit)
{
    std::string t = benchNumber(s.median);
    if (!unit.empty())
        t += " " + unit;
    if (s.low != s.high)
        t += " (" + benchNumber(s.low) + ".." + benchNumber(s.high) + ")";
    return t;
}

class BenchReport
{
public:
    // Prints the benchmark's name, its repeats and the load average at its start.
    BenchReport(std::string name, int repeats) : m_name(std::move(name))
    {
        std::printf("%s: %d repeat%s, medians with (lowest..highest); load average at start %s\n", m_name.c_str(),
                    repeats, repeats == 1 ? "" : "s", loadAverage().c_str());
        std::fflush(stdout);
    }

    // One measure: figure[i] and reference[i] were taken in the same repeat. The ratio is taken
    // per repeat, then its median, so that a repeat slowed by the machine slows both sides of it.
    // Answers whether the goal was met (true when there is no goal).
    bool measure(const std::string& what, const std::vector<double>& figure, const std::string& reference,
                 const std::vector<double>& referenceFigure, const std::string& unit, const BenchGoal& goal)
    {
        std::vector<double> ratios, differences;
        for (size_t i = 0; i < figure.size() && i < referenceFigure.size(); ++i) {
            ratios.push_back(referenceFigure[i] > 0 ? figure[i] / referenceFigure[i] : 0);
            differences.push_back(figure[i] - referenceFigure[i]);
        }
        const BenchSpread ratio = spreadOf(ratios);
        bool met = true;
        std::string goalText = goal.text;
        if (goal.isGoal()) {
            met = goal.strict ? ratio.median < goal.maxRatio : ratio.median <= goal.maxRatio;
            if (!met && goal.slack > 0 && median(differences) <= goal.slack)
                met = true;
            if (goalText.empty()) {
                goalText = (goal.strict ? "< " : "<= ") + benchNumber(goal.maxRatio);
                if (goal.slack > 0)
                    goalText += " or within " + benchNumber(goal.slack) + (unit.empty() ? "" : " " + unit);
            }
            ++(met ? m_met : m_missed);
        }
        std::string line = what + ": " + benchSpreadText(spreadOf(figure), unit) + " | " + reference + ": "
            + benchSpreadText(spreadOf(referenceFigure), unit) + " | ratio " + benchSpreadText(ratio, {});
        if (goal.slack > 0)
            line += ", difference " + benchSpreadText(spreadOf(differences), unit);
        line += " | goal " + goalText + " | " + (goal.isGoal() ? (met ? "met" : "MISSED") : "no goal");
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return met;
    }

    // A condition that is no ratio (the same number of queries, every row read): met or missed,
    // with what was seen.
    bool check(const std::string& what, bool met, const std::string& seen)
    {
        ++(met ? m_met : m_missed);
        std::printf("%s: %s | %s\n", what.c_str(), seen.c_str(), met ? "met" : "MISSED");
        std::fflush(stdout);
        return met;
    }

    // A line of its own (a note on what a reference is), printed as it is.
    void note(const std::string& text)
    {
        std::printf("  %s\n", text.c_str());
        std::fflush(stdout);
    }

    bool allMet() const { return m_missed == 0; }

    // Prints the verdict and the load average at the end; answers the program's exit code
    // (0 even when a goal is missed: a benchmark reports, it does not fail a build).
    int finish() const
    {
        std::printf("%s: goals met %d, missed %d; load average at end %s\n", m_name.c_str(), m_met, m_missed,
                    loadAverage().c_str());
        std::fflush(stdout);
        return 0;
    }

private:
    std::string m_name;
    int m_met = 0;
    int m_missed = 0;
};
