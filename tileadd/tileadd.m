%TILEADD  Add weighted blocks into an array at given 0-based positions
%   S = TILEADD(B, R, C, SZ) adds each block of B, an h x w x n stack (or
%   one h x w block), into an array S of size SZ with its first element at
%   the 0-based row R(k) and column C(k): S(R(k)+1:R(k)+h, C(k)+1:C(k)+w)
%   gains B(:,:,k). Blocks may overlap and repeat; they are summed.
%
%   S = TILEADD(B, R, C, SZ, WEIGHTS) adds WEIGHTS(k) * B(:,:,k) instead;
%   a single weight weighs every block.
%
%   [S, CV] = TILEADD(...) also returns the coverage CV: the number of
%   blocks that cover each element, or with weights the sum of their
%   weights. S ./ CV is then the (weighted) mean of the blocks where
%   CV > 0. CV is computed only when it is asked for.
%
%   The outputs of SIMSCAN pair with it directly: its offsets are 0-based
%   within the search window, so the window's own 0-based origin in the
%   image is added to them.
%
%   Inputs:
%     B        h x w x n or h x w real double array, full; n may be 0.
%     R, C     real double arrays of any shape with n elements: 0-based row
%              and column offsets, whole numbers, R(k) + h <= SZ(1) and
%              C(k) + w <= SZ(2).
%     SZ       [H W], real double row or column of two whole numbers from
%              0 to 2^31-1: the size of S.
%     WEIGHTS  real double array with n elements, or one; NaN and Inf are
%              taken as they are.
%
%   Outputs:
%     S        H x W real double matrix: starting from +0, block 1 first,
%              every element of a block added one at a time (column by
%              column), each weighted value rounded before it is added.
%     CV       H x W real double matrix: +1 per covering block, or + the
%              block's weight, in the same order.
%
%   Every result is fixed to the bit, on every platform: each addition is
%   one IEEE addition with the partial sum first, each weighted value one
%   IEEE product WEIGHT * B. Where a NaN enters, the first NaN (the partial
%   sum's, then the added value's; the weight's, then the block's) comes
%   through with its quiet bit set; Inf - Inf and 0 * Inf give the NaN with
%   the bits FFF8000000000000.
%
%   Errors, tested in this order:
%     "Invalid number of input arguments."    not four or five inputs.
%     "Too many output arguments."            more than two outputs.
%     "B should be a 2-D or 3-D double array."
%                                             B is not double, is complex
%                                             or sparse, or has more than
%                                             3 dimensions.
%     "B is too large."                       B has an extent of 2^31 or
%                                             more.
%     "r must hold one row offset for each block."
%                                             R is not a real full double
%                                             array with n elements.
%     "c must hold one column offset for each block."
%                                             the same for C.
%     "Invalid array size."                   SZ is not a real full double
%                                             of at most 2 dimensions with
%                                             2 elements, each a whole
%                                             number from 0 to 2^31-1.
%     "weights must hold one value for each block, or a single value."
%                                             WEIGHTS is not a real full
%                                             double array with 1 or n
%                                             elements.
%     "Block k does not fit in the array."    for the first block k (from
%                                             1) whose R(k) or C(k) is not
%                                             a whole number >= 0 or puts
%                                             it past SZ, e.g. "Block 3
%                                             does not fit in the array.".
%
%   Example:
%     S = tileadd(ones(2), 1, 0, [3 3])         % [0 0 0; 1 1 0; 1 1 0]
%     B = cat(3, [1 2; 3 4], [10 20; 30 40]);
%     [S, CV] = tileadd(B, [0 1], [0 1], [3 3], [1 0.5]);
%     % S is [1 2 0; 3 9 10; 0 15 20], CV is [1 1 0; 1 1.5 0.5; 0 0.5 0.5]
%
%     % Matches found by SIMSCAN in the window I(i0+1:i0+H, j0+1:j0+W),
%     % averaged back into an image of the size of I:
%     [blocks, r, c] = simscan(ref, I(i0+1:i0+H, j0+1:j0+W), 16, 0);
%     [S, CV] = tileadd(blocks, r + i0, c + j0, size(I));
%     Y = S ./ CV;                               % NaN where no block lies
%
%   See also TILEMERGE, SIMSCAN, STACKRANK, TILESTRIP.
function varargout = tileadd(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('tileadd: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('tileadd: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
