// The number of cores this process may use: the CPU set it may run on
// (taskset, a container's cpuset, a batch system's slot), within the CPU
// quota of its cgroup where one is set. Every face sizes its threads by it.
#pragma once

namespace tarvola::convert {

// At least 1. Worked out once and kept.
unsigned UsableCores();

}  // namespace tarvola::convert
