#pragma once
// How many CPUs this process may run on: its affinity set (taskset, a container's cpuset),
// not every CPU of the machine.

namespace morvi {

unsigned UsableCpus();

// Threads a job may run at once: one per usable CPU, at most `cap` (the job's own limit, where
// more threads stop paying), at least one. Every job that picks its own thread count asks
// here.
unsigned ThreadBudget(unsigned cap);

}  // namespace morvi
