function tilemerge_test
  % tilemerge called from Octave through the bridge: the worked example, the
  % round trip with tilestrip, the adjoint identity, accumarray as the oracle
  % on integer-valued data (exact in any order), and messages in their order.
  worked_example();
  round_trip();
  adjoint_identity();
  against_accumarray();
  errors_in_order();
end

% Blocks on the grid 0, step, 2 step, ... along each axis of an array of
% extents sz, in the column-major order of the grid: the 1-based linear
% index of every element of every block, one block a column.
function idx = grid_indices(sz, blk, st)
  sz(end + 1:3) = 1;
  blk(end + 1:3) = 1;
  st(end + 1:3) = 1;
  [r, c, z] = ndgrid(0:blk(1) - 1, 0:blk(2) - 1, 0:blk(3) - 1);
  inner = r(:) + c(:) * sz(1) + z(:) * sz(1) * sz(2);
  [i, j, k] = ndgrid(0:st(1):sz(1) - blk(1), 0:st(2):sz(2) - blk(2), 0:st(3):sz(3) - blk(3));
  idx = 1 + inner + (i(:) + j(:) * sz(1) + k(:) * sz(1) * sz(2)).';
end

function worked_example()
  X = reshape(1:9, 3, 3);
  [S, C] = tilemerge(tilestrip(X, [2 2]), [3 3], [2 2]);
  expect_equal(C, [1 2 1; 2 4 2; 1 2 1], 'worked example: coverage');
  expect_equal(S, [1 8 7; 4 20 16; 3 12 9], 'worked example: sums');
  expect_equal(tilemerge(tilestrip(X, [2 2]), [3 3], [2 2], [1 1]), S, 'steps 1 given');
  tilemerge(tilestrip(X, [2 2]), [3 3], [2 2]);
  expect_equal(ans, S, 'no output requested');
  expect_equal(tilemerge(tilestrip(X, [2 2]), [3; 3], [2; 2]), S, 'column sizes');
  [S, C] = tilemerge([1 2 4 5].', [3 3], [2 2], [2 2]);
  expect_equal(S, [1 4 0; 2 5 0; 0 0 0], 'one block, the rest uncovered: sums');
  expect_equal(C, [1 1 0; 1 1 0; 0 0 0], 'one block, the rest uncovered: coverage');
  expect_equal(size(tilemerge(ones(1, 4), [2 2 1], [1 1 1])), [2 2], '3 extents, one slice');
end

function round_trip()
  % X extents, block extents, steps: S ./ C gives X back where covered.
  cases = {[6 5],   [2 3],   [1 1]
           [10 10], [3 3],   [2 3]
           [7 1],   [3 1],   [2 1]
           [16 16], [8 8],   [8 8]
           [9 9],   [2 2],   [4 4]
           [4 5 3], [2 2 2], [1 1 1]
           [6 6 4], [3 2 4], [2 3 1]
           [7 2 5], [2 2 1], [4 1 3]};
  for k = 1:rows(cases)
    [ext, blk, st] = cases{k, :};
    rand('state', 500 + k);
    X = round(255 * rand(ext)) - 128;
    [S, C] = tilemerge(tilestrip(X, blk, st), size(X), blk, st);
    what = sprintf('%s X, %s blocks, steps %s', mat2str(ext), mat2str(blk), mat2str(st));
    expect_equal(size(S), ext, [what ': size']);
    covered = C > 0;
    expect_equal(S(covered) ./ C(covered), X(covered), [what ': S ./ C']);
    expect_equal(S(~covered), zeros(nnz(~covered), 1), [what ': uncovered']);
    idx = grid_indices(ext, blk, st);
    expect_equal(C(:), accumarray(idx(:), 1, [prod(ext) 1]), [what ': coverage']);
  end
end

function adjoint_identity()
  % <tilestrip(X, b, s), T> = <X, tilemerge(T, size(X), b, s)>, exact on
  % small integers.
  cases = {[8 7], [3 2], [2 1]; [5 6 4], [2 3 2], [1 2 1]; [12 12], [4 4], [3 3]};
  for k = 1:rows(cases)
    [ext, blk, st] = cases{k, :};
    rand('state', 600 + k);
    X = round(20 * rand(ext)) - 10;
    B = tilestrip(X, blk, st);
    T = round(20 * rand(size(B))) - 10;
    lhs = sum(B(:) .* T(:));
    rhs = sum(X(:) .* reshape(tilemerge(T, ext, blk, st), [], 1));
    expect_equal(lhs, rhs, sprintf('adjoint, %s X', mat2str(ext)));
  end
end

function against_accumarray()
  % The form an Octave user writes: every element of T at its index.
  cases = {[31 17], [4 5], [3 2]; [20 20], [5 5], [1 1]; [6 9 3], [2 2 2], [2 3 1]};
  for k = 1:rows(cases)
    [ext, blk, st] = cases{k, :};
    idx = grid_indices(ext, blk, st);
    rand('state', 700 + k);
    T = round(1000 * rand(size(idx))) - 500;
    [S, C] = tilemerge(T, ext, blk, st);
    what = sprintf('%s, accumarray', mat2str(ext));
    expect_equal(S(:), accumarray(idx(:), T(:), [prod(ext) 1]), [what ': sums']);
    expect_equal(C(:), accumarray(idx(:), 1, [prod(ext) 1]), [what ': coverage']);
  end
end

function errors_in_order()
  T = ones(4, 4);
  count = 'Invalid number of input arguments.';
  expect_error(1, 'tilemerge', count, T, [3 3]);
  expect_error(1, 'tilemerge', count, T, [3 3], [2 2], [1 1], 1);
  expect_error(3, 'tilemerge', count, T, [3 3]);
  expect_error(3, 'tilemerge', 'Too many output arguments.', T, [3 3], [2 2]);
  badt = 'T should be a 2-D double matrix.';
  expect_error(1, 'tilemerge', badt, single(T), [3 3], [2 2]);
  expect_error(1, 'tilemerge', badt, ones(4, 4, 2), [3 3], [2 2]);
  expect_error(1, 'tilemerge', badt, sparse(T), [3 3], [2 2]);
  expect_error(1, 'tilemerge', badt, {T}, [3 3], [2 2]);
  expect_error(1, 'tilemerge', badt, complex(T, 1), 'x', [2 2]);
  size_msg = 'Invalid array size.';
  expect_error(1, 'tilemerge', size_msg, T, [3 2.5], [2 2]);
  expect_error(1, 'tilemerge', size_msg, T, [3 -1], [2 2]);
  expect_error(1, 'tilemerge', size_msg, T, [3 NaN], [2 2]);
  expect_error(1, 'tilemerge', size_msg, T, [3 3 1 1], [2 2]);
  expect_error(1, 'tilemerge', size_msg, T, 3, [2 2]);
  expect_error(1, 'tilemerge', size_msg, T, [3 2^31], [2 2]);
  expect_error(1, 'tilemerge', size_msg, T, int32([3 3]), 'x');
  expect_error(1, 'tilemerge', 'Invalid block size.', T, [3 3], [2 2 1]);
  expect_error(1, 'tilemerge', 'Invalid block size.', T, [3 3], [0.99 2], [0 1]);
  expect_error(1, 'tilemerge', 'Invalid step size.', T, [3 3], [2 2], [0 1]);
  expect_error(1, 'tilemerge', 'Invalid step size.', T, [3 3 1], [2 2 1], [1 1]);
  expect_error(1, 'tilemerge', 'Block size too large.', T, [3 3], [4 1]);
  expect_error(1, 'tilemerge', 'T must be 4 x 4 for this size, block size and step.', ...
               ones(4, 3), [3 3], [2 2]);
  expect_error(1, 'tilemerge', 'T must be 6 x 2 for this size, block size and step.', ...
               ones(4, 4), [3 4], [2.99 1.99], [1 2.5]);
  expect_error(1, 'tilemerge', 'T must be 8 x 2 for this size, block size and step.', ...
               ones(8, 1), [2 2 3], [2 2 2]);
  % An extent past 32 bits is refused by the bridge, not truncated.
  expect_error(1, 'tilemerge', ...
               'array extent 2147483648 does not fit in 32 bits (largest: 2147483647).', ...
               zeros(2^31, 0), [1 1], [1 1]);
  expect_equal(tilemerge(1, [1 1], [1 1]), 1, 'after the errors');
end
