#pragma once
// Runs the benchmarks of one executable and prints, after them, each measured figure
// against its raw-SQL baseline of the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct TBenchRatio {
  std::string measured;  // benchmark name, e.g. "Read/sqlite_agent"
  std::string baseline;  // e.g. "Read/sqlite_raw"
  std::string label;     // printed before the ratio
};

class TRatioReporter : public benchmark::ConsoleReporter {
public:
  explicit TRatioReporter(std::vector<TBenchRatio> ratios) : FRatios(std::move(ratios)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) FTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const TBenchRatio& r : FRatios)
      if (FTimes.count(r.measured) && FTimes.count(r.baseline) && FTimes[r.baseline] > 0)
        std::printf("ratio %s: %.2f\n", r.label.c_str(), FTimes[r.measured] / FTimes[r.baseline]);
  }

private:
  std::vector<TBenchRatio> FRatios;
  std::map<std::string, double> FTimes;
};

// Every pair "<op>/<kind>_<measured>" over "<op>/<kind>_<baseline>".
inline std::vector<TBenchRatio> RatiosByName(const std::vector<std::string>& ops, const std::vector<std::string>& kinds,
                                             const std::string& measured, const std::string& baseline) {
  std::vector<TBenchRatio> ratios;
  for (const auto& op : ops)
    for (const auto& kind : kinds)
      ratios.push_back({op + "/" + kind + "_" + measured, op + "/" + kind + "_" + baseline, op + " " + kind + " " + measured + "/" + baseline});
  return ratios;
}

inline void RunBenchmarks(int& argc, char** argv, const std::vector<TBenchRatio>& ratios) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter(ratios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

// For figures whose commits wait for the disk, which other work on the machine shares:
// unless the command line says otherwise, each is measured five times, engine and
// baseline interleaved, and the ratios compare the medians ("<name>_median").
inline void RunRepeatedBenchmarks(int argc, char** argv, const std::vector<TBenchRatio>& ratios) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5", interleave = "--benchmark_enable_random_interleaving=true";
  bool given = false;
  for (char* a : args) given = given || std::string(a).rfind("--benchmark_repetitions", 0) == 0;
  if (!given) {
    args.push_back(repetitions.data());
    args.push_back(interleave.data());
  }
  int n = int(args.size());
  RunBenchmarks(n, args.data(), ratios);
}
