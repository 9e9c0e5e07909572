/*
 * Takes the CPU affinity count, or the hardware count where that call fails, and lowers it to the
 * tightest cgroup v2 quota between the process's own cgroup and the root. The first call fixes the
 * result, so later changes to either go unnoticed.
 */
#include "convert/run/cores.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace tarvola::convert {
namespace {

// The cgroup v2 quota of the process's cgroup and those above it, as cores
// (rounded up); 0 where none is set or none can be read.
unsigned QuotaCores() {
  std::ifstream self("/proc/self/cgroup");
  std::string line, path;
  while (std::getline(self, line)) {
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  }
  if (path.empty()) return 0;
  unsigned least = 0;
  for (;;) {
    std::ifstream max("/sys/fs/cgroup" + (path == "/" ? std::string() : path) + "/cpu.max");
    std::string quota;
    double period = 0;
    // A file holding "150000 100000" gives 1.5, rounded up to 2 cores; "max" sets no limit at this
    // level, but a parent still may.
    if (max >> quota >> period && quota != "max" && period > 0) {
      const double q = std::strtod(quota.c_str(), nullptr);
      if (q > 0) {
        const auto cores = static_cast<unsigned>(std::max(1.0, std::ceil(q / period)));
        least = least == 0 ? cores : std::min(least, cores);
      }
    }
    if (path == "/" || path.empty()) break;
    const std::size_t slash = path.rfind('/');
    // "/a/b" becomes "/a", then "/", which is read before the loop ends.
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
  return least;
}

unsigned Count() {
  // hardware_concurrency may return 0 when the count is unknown.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = std::max(1, CPU_COUNT(&set));
  if (const unsigned quota = QuotaCores()) cores = std::min(cores, quota);
  return cores;
}

}  // namespace

unsigned UsableCores() {
  static const unsigned cores = Count();
  return cores;
}

}  // namespace tarvola::convert
