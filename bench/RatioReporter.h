#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace benchgoal {

inline bool& anyMissed() {
    static bool missed = false;
    return missed;
}

// Goals checked and benchmarks run: a run that measured nothing proves nothing either.
inline int& measured() {
    static int count = 0;
    return count;
}

// What a program returns when its filter matched nothing it measures: scripts/bench, which hands one
// filter to every program, fails only when no program measured anything.
constexpr int kNothingMeasured = 3;

// Prints one ratio beside its goal (value <= limit), MISSED when it is not met. A ratio that could not
// be measured (no floor) counts as missed: a bench that silently skips its goal proves nothing.
inline bool check(const std::string& what, double value, double limit) {
    const bool ok = value > 0 && value <= limit;
    std::printf("%-72s %8.3f  goal <= %.2f  %s\n", what.c_str(), value, limit, ok ? "ok" : "MISSED");
    std::fflush(stdout);
    if (!ok)
        anyMissed() = true;
    ++measured();
    return ok;
}

// A goal that could not be measured here (why says what is missing): never "ok", always missed.
inline void notMeasured(const std::string& what, const std::string& why) {
    std::printf("%-72s %8s  not measured: %s  MISSED\n", what.c_str(), "-", why.c_str());
    std::fflush(stdout);
    anyMissed() = true;
    ++measured();
}

// Whether the benchmark filter asked for (--benchmark_filter) leaves out the benchmark of that name,
// matched as the library matches it; a leading "-" asks for everything but what matches.
inline bool filteredOut(const std::string& name) {
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "." || filter == "all")
        return false;
    const bool negative = filter.front() == '-';
    if (negative)
        filter.erase(0, 1);
    try {
        return std::regex_search(name, std::regex(filter, std::regex::extended)) == negative;
    } catch (const std::regex_error&) {
        return false;
    }
}

// A goal whose benchmark did not run: left out by the filter asked for, it is only named; otherwise
// (a misspelt or vanished name) it counts as missed.
inline void notRun(const std::string& what, const std::string& name) {
    if (filteredOut(name)) {
        std::printf("%-72s %8s  (%s left out by the filter)\n", what.c_str(), "-", name.c_str());
        std::fflush(stdout);
        return;
    }
    std::printf("%-72s %8s  %s did not run  MISSED\n", what.c_str(), "-", name.c_str());
    std::fflush(stdout);
    anyMissed() = true;
}

// Whether a goal measured outside the benchmarks, named name for the filter, is to be measured; one
// the filter leaves out is named as such.
inline bool wanted(const std::string& what, const std::string& name) {
    if (!filteredOut(name))
        return true;
    std::printf("%-72s %8s  (%s left out by the filter)\n", what.c_str(), "-", name.c_str());
    std::fflush(stdout);
    return false;
}

// Runs the benchmarks the filter asks for; each one run counts as measured.
inline std::size_t runBenchmarks(benchmark::BenchmarkReporter* reporter = nullptr) {
    const std::size_t n = reporter ? benchmark::RunSpecifiedBenchmarks(reporter) : benchmark::RunSpecifiedBenchmarks();
    measured() += int(n);
    return n;
}

// What main returns: non-zero once any goal was missed, so that scripts/bench fails, and
// kNothingMeasured when the filter asked for left out every benchmark and goal.
inline int exitStatus() {
    if (anyMissed())
        return 1;
    if (measured() == 0 && !benchmark::GetBenchmarkFilter().empty()) {
        std::printf("Nothing measured: the filter \"%s\" matches no benchmark or goal of this program\n",
                    benchmark::GetBenchmarkFilter().c_str());
        std::fflush(stdout);
        return kNothingMeasured;
    }
    return 0;
}

// The main of a program without goals: what its run must prove is that the filter asked for matched
// something.
inline int mainWithoutGoals(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    runBenchmarks();
    benchmark::Shutdown();
    return exitStatus();
}

// Benches draw into windows they never show: they run on the offscreen platform unless another is asked
// for, so that they need no display. Call before the application object is made.
inline void offscreenUnlessAsked() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The median milliseconds of each step, run in turns rounds times: a busy machine weighs on all of
// them alike, where separate benchmarks can each meet a different load. The steps run once first.
inline std::vector<double> alternatedMedians(const std::vector<std::function<void()>>& steps, int rounds = 15) {
    std::vector<std::vector<double>> ms(steps.size());
    for (const auto& step : steps)
        step();
    for (int i = 0; i < rounds; ++i) {
        for (std::size_t s = 0; s < steps.size(); ++s) {
            QElapsedTimer t;
            t.start();
            steps[s]();
            ms[s].push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::vector<double> medians;
    for (auto& m : ms) {
        std::sort(m.begin(), m.end());
        medians.push_back(m.empty() ? 0.0 : m[m.size() / 2]);
    }
    return medians;
}

} // namespace benchgoal

// Keeps each benchmark's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;

    // ours / floor beside its goal. One that did not run is missed, unless the filter left it out.
    void goal(const std::string& what, const std::string& ours, const std::string& floor, double limit) {
        const auto a = times.find(ours), b = times.find(floor);
        if (a == times.end() || b == times.end()) {
            benchgoal::notRun(what, a == times.end() ? ours : floor);
            return;
        }
        benchgoal::check(what, b->second > 0 ? a->second / b->second : 0.0, limit);
    }
};
