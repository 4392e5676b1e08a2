%SIMGROUP  Find the blocks most similar to every reference block of an image, in one call
%   [R, C, D] = SIMGROUP(X, RR, CC, BLOCKSIZE, RADIUS, N2)
%
%   See also SIMSCAN, TILEPICK, TILEADD.
function varargout = simgroup(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('simgroup: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('simgroup: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
