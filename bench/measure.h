#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace davoravevor::bench {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);
// On the wall clock, and of all this process's threads on the processor.
double WallSeconds(const std::function<void()>& work);
double CpuSeconds(const std::function<void()>& work);

double Median(std::vector<double> values);

struct Pair {
  double ours;
  double baseline;
};

// Runs the two by turns, so that a change in the machine's mood meets both, and gives their medians.
Pair ByTurns(int rounds, const std::function<double()>& ours, const std::function<double()>& baseline);

// One line: the figures, their ratio and whether that is within the limit.
void ReportRatio(const std::string& what, Pair figures, const char* unit, const char* baseline_name, double limit);
void ReportFigure(const std::string& what, double figure, const char* unit, const std::string& beside, double limit);

double ResidentMiB();
// What has been allocated and not freed.
double AllocatedMiB();
int CountThreads();
int CountDescriptors();

}  // namespace davoravevor::bench
