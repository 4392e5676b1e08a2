%STACKRANK  Rank the slices of a stack of blocks by similarity to a reference block
%   ARRAY3D_OUT = STACKRANK(REF_BLK, ARRAY3D_IN, N2, TAU_MATCH) scores every
%   slice of ARRAY3D_IN by its mean squared difference to REF_BLK and returns
%   the N2 best-matching slices, in order of increasing distance.
%
%   Inputs:
%     REF_BLK      h x w or h x w x d double array (real part used); only its
%                  first slice is compared.
%     ARRAY3D_IN   h x w x D double array (real part used); a matrix is a
%                  stack of one slice. Its slices are read as D consecutive
%                  runs of h*w elements, so slices with the same rows and
%                  columns as REF_BLK are what makes sense.
%     N2           number of slices wanted, a number of any numeric class,
%                  truncated toward zero; more than D returns them all, Inf
%                  included.
%     TAU_MATCH    a threshold, a number of any numeric class, that is
%                  accepted and has no effect.
%
%   Output:
%     ARRAY3D_OUT  h x w x min(N2, D) double, slice k the slice of rank k.
%
%   Distances are computed in double precision, row by row of the block,
%   and compared in single precision; equal distances come out in a fixed
%   order that is not the order of the slices.
%
%   Errors, tested in this order (REF_BLK's dimensions, class and extents
%   before ARRAY3D_IN's):
%     "Not enough input arguments."       fewer than four inputs.
%     "Too many output arguments."        more than one output.
%     "only 2D and 3D arrays supported."  REF_BLK or ARRAY3D_IN has more than
%                                         three dimensions.
%     "ref_blk and array3D_in must be full double arrays."
%                                         another class, or sparse.
%     "ref_blk and array3D_in must have fewer than 2^31 rows and columns."
%                                         an input with an extent (rows,
%                                         columns or slices) of 2^31 or
%                                         more.
%     "ref_blk must have at least one slice."
%                                         REF_BLK is h x w x 0 with h*w > 0.
%     "array3D_in slices must have at least as many elements as ref_blk."
%                                         D > 0 and a slice of ARRAY3D_IN has
%                                         fewer than h*w elements.
%     "N2 must be a number."              N2 is not numeric: a char array
%                                         ('3' is not 3), a logical, a cell,
%                                         struct, function handle or object.
%     "N2 must be a nonnegative number."  N2 is empty, NaN, or -1 or less.
%     "tau_match must be a number."       TAU_MATCH is not numeric.
%
%   A host that cuts extents to 32 bits can hide an extent of 2^31 or more
%   of an empty input whose columns or slices are 0: every count it gives
%   then agrees with the cut extents (a 5 x 0 x (2^32+2) stack shows as
%   5 x 0 x 2). Such an input is taken at its cut extents (that stack gives
%   a 5 x 0 x min(N2, 2) output); nothing is read from it, as it has no
%   element. Octave's bridge refuses such extents instead.
%
%   Example:
%     S = cat(3, [1 3; 2 6], [1 3; 2 4], [2 3; 2 4]);
%     B = stackrank([1 3; 2 4], S, 2, 0);
%     % B(:,:,1) is [1 3; 2 4] (distance 0), B(:,:,2) is [2 3; 2 4] (0.25)
%
%   See also SIMSCAN, TILESTRIP, VECSHIFT.
function varargout = stackrank(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('stackrank: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('stackrank: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
