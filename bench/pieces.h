// The pieces of a simscan and a stackrank call, timed alone (pieces.cpp).
#pragma once

namespace bench {

void bench_pieces();

}  // namespace bench
