// A bridge built the way the check must refuse: tied to one Octave release
// (a needed liboctinterp, a run path into its versioned folder) and calling
// a host function outside the allowed list.
extern "C" {
void mxSetPr(void* a, double* p);
void fixture_octinterp();

__attribute__((visibility("default"))) void fixture_call(void* a) {
  fixture_octinterp();
  mxSetPr(a, nullptr);
}
}
