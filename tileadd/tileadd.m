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
%                                             more. In Octave the bridge
%                                             refuses such a B here, also
%                                             an empty one, with its own
%                                             message "array extent N does
%                                             not fit in 32 bits (largest:
%                                             2147483647)." (N the extent).
%     "r must be a real double array."        R is not a real full double
%                                             array (int32, logical,
%                                             complex, sparse, a cell...).
%     "r must hold one row offset for each block."
%                                             R does not have n elements.
%     "c must be a real double array."        the same for C.
%     "c must hold one column offset for each block."
%                                             the same for C.
%     "Invalid array size."                   SZ is not a real full double
%                                             of at most 2 dimensions with
%                                             2 elements, each a whole
%                                             number from 0 to 2^31-1.
%     "weights must be a real double array."  WEIGHTS is not a real full
%                                             double array (single,
%                                             logical, complex, sparse...).
%     "weights must hold one value for each block, or a single value."
%                                             WEIGHTS has neither 1 nor n
%                                             elements.
%     "Block k does not fit in the array."    for the first block k (from
%                                             1) whose R(k) or C(k) is not
%                                             a whole number >= 0 or puts
%                                             it past SZ, e.g. "Block 3
%                                             does not fit in the array.".
%
%   A host that cuts extents to 32 bits can hide an extent of 2^31 or more
%   of an empty B whose columns or slices are 0: every count it gives then
%   agrees with the cut extents. Such a B is taken at its cut extents, and
%   nothing is read from it, as it has no element. So on such a host
%   TILEADD(zeros(1, 0, 2^32+2), [0 0], [5 5], [13 6]) returns zeros(13, 6)
%   as if B held 2 blocks, and TILEADD(zeros(2, 0, 2^32+1), 0, 7, [3 3])
%   fails with "Block 1 does not fit in the array." rather than "B is too
%   large.". Octave's bridge refuses such extents instead.
%
%   Example:
%     S = tileadd(ones(2), 1, 0, [3 3])         % [0 0 0; 1 1 0; 1 1 0]
%     B = cat(3, [1 2; 3 4], [10 20; 30 40]);
%     [S, CV] = tileadd(B, [0 1], [0 1], [3 3], [1 0.5]);
%     % S is [1 2 0; 3 9 10; 0 15 20], CV is [1 1 0; 1 1.5 0.5; 0 0.5 0.5]
%
%     % Matches found by SIMSCAN in a window of an image I whose first
%     % element lies at the 0-based row i0 and column j0 of I, averaged
%     % back into an image of the size of I:
%     I = magic(12);
%     i0 = 3;
%     j0 = 2;
%     ref = I(5:8, 4:7);
%     [blocks, r, c] = simscan(ref, I(i0+1:i0+8, j0+1:j0+9), 16, 0);
%     [S, CV] = tileadd(blocks, r + i0, c + j0, size(I));
%     Y = S ./ CV;                               % NaN where no block lies
%
%   See also TILEPICK, TILEMERGE, SIMGROUP, SIMSCAN, STACKRANK, TILESTRIP.
function varargout = tileadd(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('tileadd: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('tileadd: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
