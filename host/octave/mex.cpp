// libmex of the Octave bridge. Octave's own mexErrMsgTxt has the signature of
// host/mex.h and raises the message as an Octave error of the calling
// function, so the modules bind to it, in the Octave process that loads them,
// and nothing is defined here. This library exists for the loader: the
// modules need a libmex.so.
