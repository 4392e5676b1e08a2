%SIMSCAN  Find the blocks of a search window most similar to a reference block
%   [ARRAY3D, IDX_R, IDX_C] = SIMSCAN(REF_BLK, SEARCH_WINDOW, N2, TAU_MATCH)
%   slides REF_BLK over every position of SEARCH_WINDOW at which it fits
%   entirely, scores each position by the mean squared difference to REF_BLK
%   and returns the N2 best-matching blocks, best first.
%
%   ARRAY3D = SIMSCAN(...) returns only the blocks.
%
%   Inputs:
%     REF_BLK        h x w double matrix (real part used).
%     SEARCH_WINDOW  H x W double matrix (real part used), fewer than 2^31
%                    elements.
%     N2             number of blocks wanted, a number of any numeric
%                    class, truncated toward zero; more than the
%                    (H-h+1)*(W-w+1) positions returns them all, Inf
%                    included.
%     TAU_MATCH      a threshold, a number of any numeric class, that is
%                    accepted and has no effect.
%
%   Outputs:
%     ARRAY3D        h x w x N2 double, slice k the block of rank k.
%     IDX_R, IDX_C   1 x 1 x N2 double: 0-based row and column offsets of each
%                    block in SEARCH_WINDOW (add 1 for MATLAB indices).
%
%   Distances are computed in double precision, row by row of the block,
%   and compared in single precision; equal distances come out in a fixed
%   order that is not the scan order.
%
%   Errors, tested in this order (REF_BLK's dimensions, class and extents
%   before SEARCH_WINDOW's):
%     "Not enough input arguments."       fewer than four inputs.
%     "Too many output arguments."        more than three outputs.
%     "only 2D supported."                REF_BLK or SEARCH_WINDOW is not 2-D.
%     "ref_blk and search_window must be full double matrices."
%                                         another class, or sparse.
%     "ref_blk is too large."             REF_BLK has an extent of 2^31 or
%                                         more.
%     "search_window is too large."       SEARCH_WINDOW has an extent, or
%                                         2^31 elements or block positions,
%                                         or more.
%     "search_window must have at least one row when ref_blk has none."
%     "N2 must be a number."              N2 is not numeric: a char array
%                                         ('3' is not 3), a logical, a cell,
%                                         struct, function handle or object.
%     "N2 must be a nonnegative number."  N2 is empty, NaN, or -1 or less.
%     "tau_match must be a number."       TAU_MATCH is not numeric.
%
%   Example:
%     W = [1 2 3 4; 5 6 7 8; 9 10 11 12];
%     [B, r, c] = simscan([6 7; 10 11], W, 3, 0);
%     % squeeze(r)' is [1 1 1], squeeze(c)' is [1 2 0]; B(:,:,1) is [6 7; 10 11]
%
%   See also SIMGROUP, TILEADD, STACKRANK, TILESTRIP, VECSHIFT.
function varargout = simscan(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('simscan: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('simscan: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
