#pragma once
// Each benchmark binary prints its figures beside their floors, measured in
// the same run: this reporter keeps every benchmark's time per iteration
// (the median when the run is repeated) for those lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace deskwand::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // The name as registered, without min_time, manual_time and the like.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      // Repetitions: the median wins over the single runs before it.
      if (!median && medians_.count(name)) continue;
      if (median) medians_[name] = true;
      const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
      cpu_[name] = run.GetAdjustedCPUTime() / perSecond * 1e9;
      real_[name] = run.GetAdjustedRealTime() / perSecond * 1e9;
      for (const auto& [counter, value] : run.counters)
        counters_[name + "/" + counter] = value.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Nanoseconds per iteration of a benchmark: CPU time (the machine is
  // shared, so wall time is noisy), or the time the benchmark measured itself
  // for those with manual time. 0 when it did not run.
  double cpuNs(const std::string& name) const { return Find(cpu_, name); }
  double manualNs(const std::string& name) const { return Find(real_, name); }
  // A user counter of a benchmark, as reported; 0 when missing.
  double counter(const std::string& name, const std::string& counter) const {
    return Find(counters_, name + "/" + counter);
  }

 private:
  static double Find(const std::map<std::string, double>& times, const std::string& name) {
    auto it = times.find(name);
    return it == times.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> cpu_, real_, counters_;
  std::map<std::string, bool> medians_;
};

// "what / floor: 1.23 (12,345 ns / 10,036 ns; goal: at most 1.5)", or
// nothing when either figure is missing.
inline void PrintRatio(const char* what, double figure, double floor, double goal) {
  if (figure <= 0 || floor <= 0) return;
  std::printf("%s: %.2f (%.0f ns / %.0f ns; goal: at most %g)\n", what, figure / floor, figure,
              floor, goal);
}

}  // namespace deskwand::bench
