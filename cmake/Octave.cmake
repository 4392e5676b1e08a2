# The Octave bridge and the Octave folder are added here when Octave is found.
