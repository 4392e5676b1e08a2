%TILEPICK  Take the blocks of an array at given 0-based positions, as a stack
%   B = TILEPICK(X, R, C, BLOCKSIZE)
%
%   See also TILEADD, SIMGROUP.
function varargout = tilepick(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('tilepick: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('tilepick: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
