/*
 * Times work, reads the process's memory, thread and descriptor counts, and prints figures against
 * limits. ByTurns calls two measuring functions alternately and reduces each series to its median;
 * the report functions print such a pair or a single figure with a verdict. A missed limit shows
 * in the printed line alone: nothing is returned or thrown for it.
 */
#include "measure.h"

#include "support/heap.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace davoravevor::bench {
namespace {

// Listing a folder takes a descriptor of its own, so a count of /proc/self/fd includes that one.
// It is in each count alike, so differences between two counts hold.
int CountEntries(const char* folder) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

const char* Verdict(double figure, double limit) {
  return figure <= limit ? "holds" : "MISSED";
}

}  // namespace

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double WallSeconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return SecondsSince(start);
}

double CpuSeconds(const std::function<void()>& work) {
  const std::clock_t start = std::clock();
  work();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Of an even number of values this takes the upper middle one: 1, 2, 3, 4 gives index 2, which is
// 3. An empty list makes at() throw.
double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return values.at(values.size() / 2);
}

Pair ByTurns(int rounds, const std::function<double()>& ours, const std::function<double()>& baseline) {
  std::vector<double> our_figures, baseline_figures;
  for (int round = 0; round < rounds; ++round) {
    baseline_figures.push_back(baseline());
    our_figures.push_back(ours());
  }
  return {Median(our_figures), Median(baseline_figures)};
}

void ReportRatio(const std::string& what, Pair figures, const char* unit, const char* baseline_name, double limit) {
  const double ratio = figures.ours / figures.baseline;
  std::printf("%-44s %7.2f %-9s %s %.2f: %.2f times, at most %g: %s\n", what.c_str(), figures.ours, unit, baseline_name,
              figures.baseline, ratio, limit, Verdict(ratio, limit));
}

void ReportFigure(const std::string& what, double figure, const char* unit, const std::string& beside, double limit) {
  std::printf("%-44s %7.2f %-9s %s; at most %g: %s\n", what.c_str(), figure, unit, beside.c_str(), limit,
              Verdict(figure, limit));
}

double ResidentMiB() {
  double size = 0, pages = 0;
  // statm counts in pages: the whole address space first, then the resident part.
  std::ifstream("/proc/self/statm") >> size >> pages;
  return pages * getpagesize() / (1 << 20);
}

double AllocatedMiB() {
  return static_cast<double>(test::HeapInUse()) / (1 << 20);
}

int CountThreads() {
  return CountEntries("/proc/self/task");
}

int CountDescriptors() {
  return CountEntries("/proc/self/fd");
}

}  // namespace davoravevor::bench
