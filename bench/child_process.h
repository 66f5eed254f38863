// Runs a piece of the benchmark in a child process of its own, so that its peak memory is
// its own and a profiler can tell it apart by its process name.
#pragma once

#include <functional>
#include <string>

#include "bench/index_phases.h"

namespace cf::bench {

// Runs work in a forked child named name (at most 15 characters, as ps and perf show it)
// and answers the Outcome it reported; a child that ends without reporting gives an Outcome
// with a fault that says how it ended.
Outcome runInChild(const std::string& name, const std::function<Outcome()>& work);

}  // namespace cf::bench
