%VECSHIFT  Add a vector to the columns of a matrix
%   Y = VECSHIFT(X, V) returns X with V(j) added to every element of column
%   j: Y(i,j) = X(i,j) + V(j). Each sum is one IEEE double addition, so NaN
%   and Inf propagate as usual.
%
%   VECSHIFT(X, V) with no output also returns Y (as ANS).
%
%   Inputs:
%     X   m x n real double matrix, full (not sparse); each extent below
%         2^31. X may be empty (m or n zero), and then V must still have n
%         elements.
%     V   real double vector of n elements, full: a 1 x n row or an n x 1
%         column, which give the same result. A 1 x 1 V fits only an X of
%         one column.
%
%   Output:
%     Y   m x n real double matrix.
%
%   Errors, checked in this order:
%     "Two input arguments required."   not exactly two inputs.
%     "Too many output arguments."      more than one output requested.
%     "VECSHIFT requires that X be a double matrix."
%                                       X not double, complex, sparse, of
%                                       three or more dimensions, or with an
%                                       extent of 2^31 or more.
%     "VECSHIFT requires that V be a double vector."
%                                       V not double, complex, sparse, or
%                                       neither one row nor one column (the
%                                       dimensions after the first count as
%                                       columns).
%     "Error in VECSHIFT: dimensions of V and X must agree."
%                                       V does not have n elements.
%
%   Example:
%     Y = vecshift([1 2; 3 4], [10 20])
%     % Y is [11 22; 13 24]; vecshift([1 2; 3 4], [10; 20]) gives the same.
%
%   See also SIMSCAN, STACKRANK, TILESTRIP.
function varargout = vecshift(varargin)
if exist('OCTAVE_VERSION', 'builtin')
  error('vecshift: the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave');
end
error('vecshift: the compiled module is not on the path; in MATLAB add the matlab folder, e.g. build/matlab');
