%SIMGROUP  Find the blocks most similar to every reference block of an image, in one call
%   R = SIMGROUP(X, RR, CC, BLOCKSIZE, RADIUS, N2) matches every reference
%   block of the image X against the blocks of the search window around it
%   and returns, for each reference, the 0-based rows of its N2 best
%   matches (fewer where a window near a border holds fewer blocks: see N2),
%   best first, as one column of R.
%
%   [R, C] = SIMGROUP(...) also returns their 0-based columns, and
%   [R, C, D] = SIMGROUP(...) their distances.
%
%   [...] = SIMGROUP(..., THREADS) divides the references among THREADS
%   workers; without it, among as many as the environment variable
%   PATCHMEX_THREADS says (a whole number of at least 1), or else one per
%   processor this process may run on. Every output is the same for every
%   number of workers.
%
%   Reference g is the block of BLOCKSIZE whose first element lies at the
%   0-based row RR(g) and column CC(g) of X. Its window holds every block
%   position within RADIUS of it along each axis that fits inside X (rows
%   max(0, RR(g)-RADIUS(1)) to min(H-BH, RR(g)+RADIUS(1)), the columns
%   likewise); it is scored and ranked exactly as SIMSCAN scores and ranks
%   its block in that window, read in place inside X. So, in 1-based
%   indexing, with r0 and r1 the first and last of those rows, c0 and c1
%   of those columns, and n = size(R, 1),
%       [~, ir, ic] = simscan(X(RR(g)+1:RR(g)+BH, CC(g)+1:CC(g)+BW), ...
%                             X(r0+1:r1+BH, c0+1:c1+BW), n, 0);
%   gives R(:, g) == r0 + ir(:) and C(:, g) == c0 + ic(:), bit for bit,
%   equal distances in the same order.
%
%   Inputs:
%     X          H x W real double matrix, full.
%     RR, CC     real double arrays of any shape with G elements each:
%                0-based row and column of each reference's first
%                element, whole numbers, RR(g) + BH <= H, CC(g) + BW <= W.
%                G may be 0.
%     BLOCKSIZE  [BH BW], or one value for a square block: whole numbers
%                from 1 to H and W.
%     RADIUS     [RHO_R RHO_C], or one value for both axes: whole numbers
%                from 0 to 2^31-1; a radius beyond the image takes the
%                whole image.
%     N2         matches wanted per reference, a whole number of at least
%                1. Each window near a border has fewer block positions;
%                every column has n = min(N2, the fewest positions of any
%                window) matches (n = N2 when G = 0).
%     THREADS    a whole number of at least 1; more than G or 256 means
%                min(G, 256).
%
%   Outputs (each n x G real double):
%     R, C       0-based row and column in X of each match's first element,
%                column g for reference g, best first: add 1 for MATLAB
%                indices. They pair with TILEPICK and TILEADD directly.
%     D          each match's distance, the mean squared difference in
%                double precision rounded to single (as SIMSCAN compares
%                them); a NaN distance is the NaN with the bits
%                FFF8000000000000 on every platform.
%   C and D are computed only when they are asked for.
%
%   Workers: inside PARFOR (MATLAB) or Octave's parallel package
%   (parcellfun, pararrayfun), give each call one thread, so that the
%   workers of the pool are not divided again: SIMGROUP(..., 1), or set
%   PATCHMEX_THREADS=1 in the environment of the pool's workers (before
%   they start; setenv('PATCHMEX_THREADS', '1') in each of them also does).
%
%   Errors, tested in this order; none creates an output:
%     "Invalid number of input arguments."    not six or seven inputs.
%     "Too many output arguments."            more than three outputs.
%     "X should be a 2-D double matrix."      X is not double, is complex
%                                             or sparse, or has more than
%                                             2 dimensions.
%     "X is too large."                       X has an extent of 2^31 or
%                                             more.
%     "Invalid block size."                   BLOCKSIZE is not a real full
%                                             double with 1 or 2 elements,
%                                             each a whole number from 1
%                                             to 2^31-1.
%     "Block size too large."                 BH > H or BW > W.
%     "r must be a real double array."        RR is not a real full double
%                                             array (int32, logical,
%                                             complex, sparse, a cell...).
%     "c must be a real double array."        the same for CC.
%     "r and c must hold one value for each reference."
%                                             RR and CC hold different
%                                             numbers of elements.
%     "Too many references."                  G is 2^31 or more.
%     "Invalid radius."                       RADIUS is not a real full
%                                             double with 1 or 2 elements,
%                                             each a whole number from 0
%                                             to 2^31-1.
%     "N2 must be a whole number of at least 1."
%                                             N2 is not a real full double
%                                             scalar holding a whole number
%                                             from 1 to 2^31-1.
%     "threads must be a whole number of at least 1."
%                                             the same for THREADS.
%     "Reference g does not fit in X."        for the first reference g
%                                             (from 1) whose RR(g) or CC(g)
%                                             is not a whole number >= 0 or
%                                             puts its block past X, e.g.
%                                             "Reference 3 does not fit in
%                                             X.".
%     "Search window too large."              a window of 2^31 elements or
%                                             more (checked with each
%                                             reference, after its fit).
%   An output too large for the host to create fails in the host's
%   creation, before any matching is done.
%
%   Example:
%     X = [1 2 3 4; 5 6 7 8; 9 10 11 12];
%     [R, C, D] = simgroup(X, 1, 1, 2, 1, 3)
%     % R is [1; 1; 1], C is [1; 2; 0], D is [0; 1; 1]: simscan's result
%     % for the same block in the whole of X, its window here
%
%     % A group filter in five lines: every reference of a grid matched,
%     % the groups picked, each replaced by its mean block, put back.
%     I = 100 * rand(64, 64);
%     [gr, gc] = ndgrid(0:4:59, 0:4:59);
%     [R, C] = simgroup(I, gr(:), gc(:), 5, 8, 16);   % 16 x 225 each
%     G = reshape(tilepick(I, R, C, 5), 25, 16, []);  % a group per page
%     M = repmat(mean(G, 2), [1 16 1]);               % the filter
%     [S, W] = tileadd(reshape(M, 5, 5, []), R, C, size(I));
%     Y = S ./ W;                                     % NaN where no block lies
%
%   See also SIMSCAN, TILEPICK, TILEADD, TILESTRIP.
function varargout = simgroup(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('simgroup: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('simgroup: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
