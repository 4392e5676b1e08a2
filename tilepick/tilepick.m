%TILEPICK  Take the blocks of an array at given 0-based positions, as one stack
%   B = TILEPICK(X, R, C, BLOCKSIZE) copies the block of BLOCKSIZE whose
%   first element lies at the 0-based row R(k) and column C(k) of X into
%   slice k of B: B(:,:,k) = X(R(k)+1:R(k)+BH, C(k)+1:C(k)+BW). Blocks may
%   overlap and repeat; each is copied bit for bit (NaN payloads and signed
%   zeros included).
%
%   It is the exact adjoint of TILEADD: TILEADD(TILEPICK(X, R, C,
%   BLOCKSIZE), R, C, size(X)) adds every block back where it came from,
%   and for any stack Y of B's size, the sum of TILEPICK(X, R, C,
%   BLOCKSIZE) .* Y equals the sum of X .* TILEADD(Y, R, C, size(X))
%   (exactly, where no sum rounds: on small integers, for instance). The
%   positions SIMGROUP returns pair with it directly.
%
%   Inputs:
%     X          H x W real double matrix, full.
%     R, C       real double arrays of any shape with n elements each:
%                0-based rows and columns, whole numbers, R(k) + BH <= H,
%                C(k) + BW <= W. n may be 0.
%     BLOCKSIZE  [BH BW], or one value for a square block: whole numbers
%                from 1 to H and W.
%
%   Output:
%     B          BH x BW x n real double (for n = 1, BH x BW).
%
%   Errors, tested in this order; none creates an output:
%     "Invalid number of input arguments."    not four inputs.
%     "Too many output arguments."            more than one output.
%     "X should be a 2-D double matrix."      X is not double, is complex
%                                             or sparse, or has more than
%                                             2 dimensions.
%     "X is too large."                       X has an extent of 2^31 or
%                                             more.
%     "r must be a real double array."        R is not a real full double
%                                             array (int32, logical,
%                                             complex, sparse, a cell...).
%     "c must be a real double array."        the same for C.
%     "r and c must hold one value for each block."
%                                             R and C hold different
%                                             numbers of elements.
%     "Too many blocks."                      n is 2^31 or more.
%     "Invalid block size."                   BLOCKSIZE is not a real full
%                                             double with 1 or 2 elements,
%                                             each a whole number from 1
%                                             to 2^31-1.
%     "Block size too large."                 BH > H or BW > W.
%     "Block k does not fit in X."            for the first block k (from
%                                             1) whose R(k) or C(k) is not
%                                             a whole number >= 0 or puts
%                                             it past X, e.g. "Block 2 does
%                                             not fit in X.".
%
%   Example:
%     X = [1 2 3 4; 5 6 7 8; 9 10 11 12];
%     B = tilepick(X, [1 0], [1 2], [2 2]);
%     % B(:,:,1) is [6 7; 10 11], B(:,:,2) is [3 4; 7 8]
%
%     % The groups of SIMGROUP, filtered and put back:
%     I = 100 * rand(64, 64);
%     [R, C] = simgroup(I, 20, 30, 8, 10, 32);        % one group of 32
%     B = tilepick(I, R, C, 8);                       % 8 x 8 x 32
%     B = repmat(mean(B, 3), [1 1 32]);               % the filter
%     [S, W] = tileadd(B, R, C, size(I));
%
%   See also TILEADD, SIMGROUP, TILESTRIP, SIMSCAN.
function varargout = tilepick(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('tilepick: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('tilepick: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
