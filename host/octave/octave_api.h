// The few calls of Octave's extension interface that the bridge builds on,
// declared as Octave declares them (tests/package/check_octave_folder.sh
// allows no other). The includer supplies mxArray,
// mxClassID and mxComplexity: host/mex.h in the bridge, Octave's own mex.h in
// abi_check.cpp, where the compiler rejects any declaration here that differs
// from Octave's.
#pragma once

#include <cstddef>
#include <cstdint>

// Octave's extent type: 64-bit signed.
typedef std::int64_t mwSize;

extern "C" {
mwSize mxGetNumberOfDimensions(const mxArray* a);
const mwSize* mxGetDimensions(const mxArray* a);
mxArray* mxCreateNumericArray(mwSize ndims, const mwSize* dims, mxClassID classid,
                              mxComplexity flag);
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
// Inside a call, Octave releases this memory itself when the call returns
// or raises an error.
void* mxMalloc(std::size_t n);
}
