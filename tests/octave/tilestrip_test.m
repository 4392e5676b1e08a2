function tilestrip_test
  % tilestrip called from Octave through the bridge: the worked examples, the
  % conversion of sizes, the errors in their order, and im2col of the image
  % package as the oracle.
  pkg load image
  worked_examples();
  size_conversion();
  errors_in_order();
  against_im2col();
  three_d_against_indexing();
end

% The columns of im2col(X, [m n], 'sliding') whose blocks start on the grid
% 0, step, 2 step, ... along each axis, in the column-major order of the grid.
function C = im2col_on_grid(X, m, n, step)
  C = im2col(X, [m n], 'sliding');
  [I, J] = ndgrid(0:step(1):rows(X) - m, 0:step(2):columns(X) - n);
  C = C(:, 1 + I(:) + J(:) * (rows(X) - m + 1));
end

function worked_examples()
  X = reshape(1:9, 3, 3);
  want = [1 2 4 5; 2 3 5 6; 4 5 7 8; 5 6 8 9].';
  expect_equal(tilestrip(X, [2 2]), want, '3x3 X, 2x2 blocks');
  expect_equal(tilestrip(X, [2 2], [1 1]), want, '3x3 X, 2x2 blocks, steps 1');
  tilestrip(X, [2 2]);
  expect_equal(ans, want, 'no output requested');
  expect_equal(tilestrip(reshape(1:8, 2, 2, 2), [1 1 2]), [1 2 3 4; 5 6 7 8], ...
               '2x2x2 X, 1x1x2 blocks');
  expect_equal(tilestrip(X, [3 3]), X(:), 'block equal to X');
  expect_equal(tilestrip(X, [1 1]), X(:).', '1x1 blocks');
  expect_equal(tilestrip(X, [2 2], [5 9]), [1 2 4 5].', 'steps larger than X');
  expect_equal(tilestrip(X, [2; 2]), want, 'column block size');
  X = reshape(1:25, 5, 5);
  expect_equal(tilestrip(X, [2 2], [2 2]), im2col_on_grid(X, 2, 2, [2 2]), '5x5 X, steps 2');
  expect_equal(columns(tilestrip(X, [2 2], [3 3])), 4, '5x5 X, steps 3');
  B = tilestrip(reshape(1:24, 6, 4), [2 2], [2 1]);
  expect_equal(size(B), [4 9], '6x4 X, steps [2 1]');
  expect_equal(B(:, 1:3), [1 2 7 8; 3 4 9 10; 5 6 11 12].', '6x4 X, steps [2 1]: first columns');
end

function size_conversion()
  X = reshape(1:40, 10, 4);
  % value, its integer
  table = [1 1; 1.5 1; 1.99 2; 2.5 2; 2.985 2; 2.99 3; 7.989 7; 7.99 8];
  for k = 1:rows(table)
    [v, n] = num2cell(table(k, :)){:};
    what = sprintf('block size %g', v);
    expect_equal(tilestrip(X, [v 2]), im2col(X, [n 2], 'sliding'), what);
    what = sprintf('step size %g', v);
    expect_equal(tilestrip(X, [2 1], [v 1]), im2col_on_grid(X, 2, 1, [n 1]), what);
  end
  expect_equal(tilestrip(X, [2.99 2]), im2col(X, [3 2], 'sliding'), 'block size [2.99 2]');
end

function errors_in_order()
  X = reshape(1:16, 4, 4);
  count = 'Invalid number of input arguments.';
  expect_error(1, 'tilestrip', count, X);
  expect_error(1, 'tilestrip', count, X, [2 2], [1 1], 1);
  expect_error(2, 'tilestrip', count, X);
  expect_error(2, 'tilestrip', 'Too many output arguments.', X, [2 2]);
  expect_error(2, 'tilestrip', 'Too many output arguments.', 'x', 'y', 'z');
  badx = 'X should be a 2-D or 3-D double matrix.';
  expect_error(1, 'tilestrip', badx, complex(X, 1), [2 2]);
  expect_error(1, 'tilestrip', badx, single(X), [2 2]);
  expect_error(1, 'tilestrip', badx, uint8(X), [2 2]);
  expect_error(1, 'tilestrip', badx, ones(2, 2, 2, 2), [1 1 1 1]);
  expect_error(1, 'tilestrip', badx, sparse(X), [2 2]);
  expect_error(1, 'tilestrip', badx, single(X), int8([2 2]));
  block = 'Invalid block size.';
  step = 'Invalid step size.';
  % blocksize, stepsize ({} for none), message
  cases = {int32([2 2]),           {},             block
           [4 4 1],                {},             block
           reshape([2 2], 1, 1, 2), {},            block
           complex([2 2], 1),      {},             block
           sparse([2 2]),          {},             block
           [0.999 1],              {},             block
           [0.99 1],               {},             block
           [1 0],                  {},             block
           [NaN 1],                {},             block
           [1 Inf],                {},             block
           [-Inf 1],               {},             block
           [2 2],                  {int32([1 1])}, step
           [2 2],                  {[1 1 1]},      step
           [2 2],                  {[1 0]},        step
           [2 2],                  {[0.999 1]},    step
           [2 2],                  {[NaN 1]},      step
           [0 2],                  {complex([1 1], 1)}, step
           [9 9],                  {[0 1]},        step
           [9 9],                  {[1 1]},        'Block size too large.'
           [5 1],                  {},             'Block size too large.'};
  for k = 1:rows(cases)
    expect_error(1, 'tilestrip', cases{k, 3}, X, cases{k, 1}, cases{k, 2}{:});
  end
  X3 = ones(3, 3, 3);
  expect_error(1, 'tilestrip', block, X3, [2 2]);
  expect_error(1, 'tilestrip', step, X3, [2 2 2], [1 1]);
  expect_error(1, 'tilestrip', 'Block size too large.', X3, [2 2 4]);
  expect_error(1, 'tilestrip', 'Block size too large.', zeros(0, 3), [1 1]);
  % An extent past 32 bits is refused by the bridge, not truncated.
  expect_error(1, 'tilestrip', ...
               'array extent 2147483648 does not fit in 32 bits (largest: 2147483647).', ...
               zeros(2^31, 0), [1 1]);
  expect_equal(tilestrip(X, [4 4]), X(:), 'after the errors');
end

function against_im2col()
  % rows, columns of X; block rows, columns; step rows, columns
  cases = [6  5  2 3  1 1
           10 10 3 3  2 3
           1  9  1 4  1 2
           7  1  3 1  2 1
           12 9  12 9 1 1
           5  5  1 1  1 1
           5  5  2 2  20 20
           16 16 8 8  8 8
           31 17 4 5  3 2
           9  9  2 2  2 2];
  for k = 1:rows(cases)
    [hx, wx, m, n, sh, sw] = num2cell(cases(k, :)){:};
    rand('state', 300 + k);
    X = rand(hx, wx);
    what = sprintf('%dx%d X, %dx%d blocks', hx, wx, m, n);
    expect_equal(tilestrip(X, [m n]), im2col(X, [m n], 'sliding'), what);
    expect_equal(tilestrip(X, [m n], [sh sw]), im2col_on_grid(X, m, n, [sh sw]), ...
                 sprintf('%s, steps %dx%d', what, sh, sw));
  end
end

% 3-D blocks read out by plain indexing, the grid in column-major order.
function three_d_against_indexing()
  % X extents, block extents, steps
  cases = [4 5 3  2 2 2  1 1 1
           6 6 4  3 2 4  2 3 1
           5 4 6  1 1 2  1 1 2
           3 3 3  3 3 3  1 1 1
           7 2 5  2 2 1  4 1 3];
  for k = 1:rows(cases)
    ext = cases(k, 1:3);
    blk = cases(k, 4:6);
    st = cases(k, 7:9);
    rand('state', 400 + k);
    X = rand(ext);
    want = [];
    for z = 0:st(3):ext(3) - blk(3)
      for j = 0:st(2):ext(2) - blk(2)
        for i = 0:st(1):ext(1) - blk(1)
          b = X(i + (1:blk(1)), j + (1:blk(2)), z + (1:blk(3)));
          want(:, end + 1) = b(:);
        end
      end
    end
    what = sprintf('%s X, %s blocks, steps %s', mat2str(ext), mat2str(blk), mat2str(st));
    expect_equal(tilestrip(X, blk, st), want, what);
  end
end
