%TILEMERGE  Sum blocks taken on a grid back into an array (the adjoint of tilestrip)
%   S = TILEMERGE(T, SZ, BLOCKSIZE) adds every column of T, a block
%   flattened in column-major order, into an array S of size SZ at the
%   place TILESTRIP(X, BLOCKSIZE) takes it from, for an X of size SZ.
%   Overlapping blocks are summed.
%
%   S = TILEMERGE(T, SZ, BLOCKSIZE, STEPSIZE) does the same for the blocks
%   of TILESTRIP(X, BLOCKSIZE, STEPSIZE), taken on the grid 0, STEP,
%   2*STEP, ... (0-based) along each axis.
%
%   [S, C] = TILEMERGE(...) also returns the coverage C: the number of
%   blocks that cover each element. Where C > 0, S ./ C gives X back from
%   T = TILESTRIP(X, ...). C is computed only when it is asked for.
%
%   TILEMERGE is the exact adjoint of TILESTRIP: for every X and T,
%   sum(sum(TILESTRIP(X, B, ST) .* T)) equals sum(X(:) .* reshape(
%   TILEMERGE(T, size(X), B, ST), [], 1)) up to rounding, exactly on
%   integer data.
%
%   Inputs:
%     T          R x K real double matrix, full: R = BH*BW*BD rows, one
%                column per grid point, K = (floor((h-BH)/SH)+1) *
%                (floor((w-BW)/SW)+1) * (floor((d-BD)/SD)+1), in
%                TILESTRIP's column order.
%     SZ         [h w] or [h w d], real double row or column of whole
%                numbers from 0 to 2^31-1: the size of S.
%     BLOCKSIZE  [BH BW] for a two-element SZ, [BH BW BD] for a three-
%                element one; each value at least 1, 0.01 added and the
%                sum truncated, as TILESTRIP takes it. BH <= h, BW <= w,
%                BD <= d.
%     STEPSIZE   same form and rule: [SH SW] or [SH SW SD]. Omitted,
%                every step is 1.
%
%   Outputs:
%     S          h x w (x d) real double array: element p is the sum of
%                every element of T that TILESTRIP would take from p, added
%                one at a time in increasing column order of T, starting
%                from +0. Elements in no block are 0.
%     C          h x w (x d) real double array: the number of blocks that
%                cover each element.
%
%   Every result is fixed to the bit, on every platform: each addition is
%   one IEEE addition with the partial sum first; where a NaN is added, the
%   first NaN (the partial sum's, then T's) comes through with its quiet
%   bit set; Inf - Inf gives the NaN with the bits FFF8000000000000.
%
%   Errors, tested in this order:
%     "Invalid number of input arguments."     not three or four inputs.
%     "Too many output arguments."             more than two outputs.
%     "T should be a 2-D double matrix."       T is not double, is complex
%                                              or sparse, or has more than
%                                              2 dimensions.
%     "Invalid array size."                    SZ is not a real full double
%                                              of at most 2 dimensions with
%                                              2 or 3 elements, each a
%                                              whole number from 0 to
%                                              2^31-1.
%     "Invalid block size."                    BLOCKSIZE is not a real full
%                                              double of at most 2
%                                              dimensions with one value
%                                              per element of SZ.
%     "Invalid step size."                     the same for STEPSIZE.
%     "Invalid block size."                    a value of BLOCKSIZE below
%                                              1, NaN, Inf, or 2^31 or more
%                                              after adding 0.01.
%     "Invalid step size."                     the same for STEPSIZE.
%     "Block size too large."                  BH > h, BW > w or BD > d.
%     "T is too large."                        T has an extent of 2^31 or
%                                              more. In Octave the bridge
%                                              refuses such a T here, also
%                                              an empty one, with its own
%                                              message "array extent N does
%                                              not fit in 32 bits (largest:
%                                              2147483647)." (N the extent).
%     "T must be R x K for this size, block size and step."
%                                              T is not R x K, with R and
%                                              K the counts above written
%                                              out, e.g. "T must be 4 x 4
%                                              for this size, block size
%                                              and step.".
%
%   No host can hide a wide extent of T, even one that cuts extents to 32
%   bits: T has two dimensions, and its columns are also counted at full
%   width, so such a T is always refused.
%
%   Example:
%     X = reshape(1:9, 3, 3);
%     [S, C] = tilemerge(tilestrip(X, [2 2]), size(X), [2 2]);
%     % C is [1 2 1; 2 4 2; 1 2 1] and S is X .* C = [1 8 7; 4 20 16; 3 12 9]
%     isequal(S ./ C, X)                % true: every element is covered
%
%     % Processed blocks back into an image, averaged where they overlap:
%     T = tilestrip(X, [2 2], [1 2]);   % blocks at rows 0, 1 and column 0
%     [S, C] = tilemerge(T, size(X), [2 2], [1 2]);
%     Y = S ./ C;                       % X where C > 0, NaN in column 3
%
%   See also TILESTRIP, TILEADD, SIMSCAN.
function varargout = tilemerge(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('tilemerge: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('tilemerge: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
