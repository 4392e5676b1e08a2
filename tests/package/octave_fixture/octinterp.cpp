// Stands for one release's liboctinterp, so that a library can need it.
extern "C" __attribute__((visibility("default"))) void fixture_octinterp() {}
