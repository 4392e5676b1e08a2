%TILESTRIP  Rearrange the blocks of a 2-D or 3-D array, taken on a grid, into columns
%   BLOCKS = TILESTRIP(X, BLOCKSIZE) takes every block of BLOCKSIZE that fits
%   wholly inside X, at every row, column and slice offset, and returns one
%   block per column of BLOCKS.
%
%   BLOCKS = TILESTRIP(X, BLOCKSIZE, STEPSIZE) takes only the blocks whose
%   first element lies on the grid 0, STEP, 2*STEP, ... (0-based) along each
%   axis. Steps larger than X are allowed: one grid value along that axis.
%
%   Inputs:
%     X          h x w or h x w x d real double array (an h x w x 1 array is
%                2-D).
%     BLOCKSIZE  real double row or column: [BH BW] for a 2-D X, [BH BW BD]
%                for a 3-D X. Each value must be at least 1; 0.01 is added
%                and the sum truncated, so 2.99 counts as 3 and 2.5 as 2.
%                The block must fit: BH <= h, BW <= w, BD <= d.
%     STEPSIZE   same form and rule as BLOCKSIZE: [SH SW] or [SH SW SD].
%                Omitted, every step is 1.
%
%   Output:
%     BLOCKS     real double matrix of BH*BW*BD rows and one column per grid
%                point, (floor((h-BH)/SH)+1) * (floor((w-BW)/SW)+1) *
%                (floor((d-BD)/SD)+1) columns. Each column holds its block
%                flattened in column-major order (B(:) of the block); the
%                columns follow the grid in column-major order: row offset
%                fastest, then column offset, then slice offset. Rows,
%                columns and slices of X past the last whole block are left
%                out; nothing is padded.
%
%   Errors, tested in this order:
%     "Invalid number of input arguments."       not two or three inputs.
%     "Too many output arguments."               more than one output.
%     "X should be a 2-D or 3-D double matrix."  X is not double, is
%                                                complex or sparse, or has
%                                                more than 3 dimensions.
%     "Invalid block size."                      BLOCKSIZE is not a real
%                                                full double, has more than
%                                                2 dimensions or not one
%                                                value per dimension of X.
%     "Invalid step size."                       the same for STEPSIZE.
%     "Invalid block size."                      a value of BLOCKSIZE below
%                                                1, NaN, Inf, or 2^31 or
%                                                more after adding 0.01.
%     "Invalid step size."                       the same for STEPSIZE.
%     "X is too large."                          X has an extent of 2^31 or
%                                                more.
%     "Block size too large."                    BH > h, BW > w or BD > d.
%     "Output too large."                        BLOCKS would have 2^31 or
%                                                more rows or columns.
%
%   A host that cuts extents to 32 bits can hide an extent of 2^31 or more
%   of an empty 3-D X whose columns or slices are 0: every count it gives
%   then agrees with the cut extents (5 x 0 x (2^32+2) shows as 5 x 0 x 2).
%   Such an X is taken at its cut extents, in which no block fits, so the
%   error is "Block size too large." rather than "X is too large."; nothing
%   is read from it, as it has no element. Octave's bridge refuses such
%   extents instead.
%
%   Example:
%     X = reshape(1:9, 3, 3);           % [1 4 7; 2 5 8; 3 6 9]
%     B = tilestrip(X, [2 2]);
%     % B is [1 2 4 5; 2 3 5 6; 4 5 7 8; 5 6 8 9];
%     % column 2 is the block X(2:3,1:2) = [2 5; 3 6] flattened.
%     B = tilestrip(X, [2 2], [2 2]);   % B is [1; 2; 4; 5]
%
%   See also TILEMERGE, TILEPICK, SIMSCAN, STACKRANK, VECSHIFT.
function varargout = tilestrip(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('tilestrip: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('tilestrip: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
