// Built with contraction allowed, so that check_no_fma.sh can show that it
// sees the fused multiply-add an ARM64 compiler then makes of a * b + c.
double fma_probe(double a, double b, double c);
double fma_probe(double a, double b, double c) {
  return a * b + c;
}
