#include "platform/core/DateSerial.h"

#include <benchmark/benchmark.h>

#include "RatioReporter.h"

// Date serial conversions sit on every row read and written.
static void BM_DateSerialRoundTrip(benchmark::State& state) {
    double serial = 45000.25;
    for (auto _ : state) {
        const QDateTime dt = qv::fromDateSerial(serial);
        serial = qv::toDateSerial(dt) + 1.0 / 86400.0;
        benchmark::DoNotOptimize(serial);
    }
}
BENCHMARK(BM_DateSerialRoundTrip);

int main(int argc, char** argv) {
    return benchgoal::mainWithoutGoals(argc, argv);
}
