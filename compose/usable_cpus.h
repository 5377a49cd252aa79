#pragma once
// How many CPUs this process may run on: its affinity set (taskset, a container's cpuset),
// not every CPU of the machine.

namespace morvi {

unsigned UsableCpus();

}  // namespace morvi
