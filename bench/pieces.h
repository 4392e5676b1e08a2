// The pieces of a simscan and a stackrank call, timed alone (pieces.cpp).
#pragma once

#include <vector>

#include "bench/bench.h"
#include "host/mex.h"

namespace bench {

void bench_pieces();

using Entry = void (*)(int, mxArray**, int, const mxArray**);

// The entry called as a host would, with only the stand-in's bookkeeping of
// the call's arrays around it ("entry, called directly"), and that
// bookkeeping with the outputs the entry creates (extents `outputs`) but
// without the entry ("the host's part alone"). Each call takes the next set
// of inputs, in turn; they must outlive cs.
void add_entry(std::vector<Contender>& cs, Entry entry, int nlhs,
               const std::vector<std::vector<const mxArray*>>& sets,
               const std::vector<std::vector<int>>& outputs);

}  // namespace bench
