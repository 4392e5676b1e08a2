// A fused multiply-add written out, so that check_no_fma.sh can show that it
// sees the instruction an ARM64 compiler makes of it, as it would make of
// a * b + c without -ffp-contract=off.
#include <cmath>

double fma_probe(double a, double b, double c);
double fma_probe(double a, double b, double c) {
  return std::fma(a, b, c);
}
