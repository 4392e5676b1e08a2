function simscan_test
  % simscan called from Octave through the bridge: the worked examples, the
  % count and threshold rules, the errors, and a brute-force oracle.
  worked_examples();
  count_outputs_and_threshold();
  errors_leave_octave_usable();
  against_brute_force();
end

% The stack of the blocks of W at 0-based offsets (rows(k), cols(k)).
function B = blocks_at(W, h, w, rows, cols)
  B = zeros(h, w, numel(rows));
  for k = 1:numel(rows)
    B(:, :, k) = W(rows(k) + (1:h), cols(k) + (1:w));
  end
end

function check_call(R, W, n2, want_r, want_c, what)
  [B, r, c] = simscan(R, W, n2, 0);
  expect_equal(r, reshape(want_r, 1, 1, []), [what ': idx_r']);
  expect_equal(c, reshape(want_c, 1, 1, []), [what ': idx_c']);
  expect_equal(B, blocks_at(W, rows(R), columns(R), want_r, want_c), [what ': blocks']);
end

function worked_examples()
  W = [1 2 3 4; 5 6 7 8; 9 10 11 12];
  R = [6 7; 10 11];
  % N2, idx_r, idx_c
  cases = {3,   [1 1 1],       [1 2 0]
           4,   [1 1 1 0],     [1 0 2 2]
           6,   [1 1 1 0 0 0], [1 2 0 2 1 0]
           7,   [1 1 1 0 0 0], [1 2 0 2 1 0]
           Inf, [1 1 1 0 0 0], [1 2 0 2 1 0]
           1,   1,             1};
  for k = 1:rows(cases)
    check_call(R, W, cases{k, 1}, cases{k, 2}, cases{k, 3}, sprintf('3x4 window, N2 = %g', cases{k, 1}));
  end
  B = simscan(R, W, 3, 0);
  expect_equal(B, cat(3, [6 7; 10 11], [7 8; 11 12], [5 6; 9 10]), '3x4 window, N2 = 3: slices');

  % All distances equal: the ranking's order among ties.
  check_call(5 * ones(2), 5 * ones(3), 4, [0 1 0 1], [1 1 0 0], 'constant, N2 = 4');
  check_call(5 * ones(2), 5 * ones(3), 1, 0, 0, 'constant, N2 = 1');
  check_call(5 * ones(2), 5 * ones(3), 2, [0 0], [0 1], 'constant, N2 = 2');

  % Window of the block's size: one position.
  check_call([1 2; 3 4], [4 3; 2 1], 5, 0, 0, 'window the size of the block');
  % Window smaller than the block: no position.
  for n2 = [0 4]
    [B, r, c] = simscan(ones(3), ones(2, 5), n2, 0);
    expect_equal(B, zeros(3, 3, 0), 'window smaller than the block: blocks');
    expect_equal(r, zeros(1, 1, 0), 'window smaller than the block: idx_r');
    expect_equal(c, zeros(1, 1, 0), 'window smaller than the block: idx_c');
  end
  % Rows and columns are 2-D; the best block at the top-left corner.
  check_call([2 3], [1 2 3 4 5], 1, 0, 1, 'row window');
  check_call([7; 8], [7; 8; 1; 2], 1, 0, 0, 'column window, best at the corner');
end

function count_outputs_and_threshold()
  W = [1 2 3 4; 5 6 7 8; 9 10 11 12];
  R = [6 7; 10 11];
  [B2, r2, c2] = simscan(R, W, 2, 0);
  [B, r, c] = simscan(R, W, 2.9, 0);
  expect_equal(B, B2, 'N2 = 2.9 gives 2 blocks');
  expect_equal([r c], [r2 c2], 'N2 = 2.9: offsets');
  for n2 = [0.7 -0.5 0]
    [B, r, c] = simscan(R, W, n2, 0);
    expect_equal(B, zeros(2, 2, 0), sprintf('N2 = %g: blocks', n2));
    expect_equal(r, zeros(1, 1, 0), sprintf('N2 = %g: idx_r', n2));
    expect_equal(c, zeros(1, 1, 0), sprintf('N2 = %g: idx_c', n2));
  end

  [B3, r3, c3] = simscan(R, W, 3, 0);
  for tau = [-3 1e300 NaN Inf]
    [B, r, c] = simscan(R, W, 3, tau);
    expect_equal({B, r, c}, {B3, r3, c3}, sprintf('tau_match = %g', tau));
  end
  % One output, and none: the blocks still come back.
  expect_equal(simscan(R, W, 3, 0), B3, 'one output');
  simscan(R, W, 3, 0);
  expect_equal(ans, B3, 'no output requested');
  [B, r] = simscan(R, W, 3, 0);
  expect_equal({B, r}, {B3, r3}, 'two outputs');
  % Only the real parts are read.
  [B, r, c] = simscan(complex(R, 2), complex(W, -W), 3, 0);
  expect_equal({B, r, c}, {B3, r3, c3}, 'complex inputs');
  % An empty reference block fits everywhere and has no elements.
  expect_equal(size(simscan([], W, 2, 0)), [0 0 2], 'empty reference block');
end

function errors_leave_octave_usable()
  W = [1 2 3 4; 5 6 7 8; 9 10 11 12];
  R = [6 7; 10 11];
  expect_error(1, 'simscan', 'Not enough input arguments.', R, W, 3);
  expect_error(3, 'simscan', 'Not enough input arguments.');
  expect_error(1, 'simscan', 'only 2D supported.', ones(2, 2, 2), W, 3, 0);
  expect_error(1, 'simscan', 'only 2D supported.', R, ones(3, 4, 2), 3, 0);
  expect_error(1, 'simscan', 'only 2D supported.', single(ones(2, 2, 2)), W, 3, 0);
  notdouble = 'ref_blk and search_window must be full double matrices.';
  expect_error(1, 'simscan', notdouble, single(R), W, 3, 0);
  expect_error(1, 'simscan', notdouble, R, int32(W), 3, 0);
  expect_error(1, 'simscan', notdouble, logical(R), W, 3, 0);
  expect_error(1, 'simscan', notdouble, R, sparse(W), 3, 0);
  expect_error(4, 'simscan', 'Too many output arguments.', R, W, 3, 0);
  expect_error(5, 'simscan', 'Too many output arguments.', {}, 'a', 3, 0);
  % A count or a threshold that is not numeric is refused before it is read
  % ('3' would be 51 blocks), then a count without a value.
  for n2 = {'3', true, false(1, 0), '', {2}, struct('a', 2), @sin}
    expect_error(3, 'simscan', 'N2 must be a number.', R, W, n2{1}, 0);
  end
  for n2 = {NaN, -1, -7.5, [], int8(-2)}
    expect_error(3, 'simscan', 'N2 must be a nonnegative number.', R, W, n2{1}, 0);
  end
  for tau = {'0', true, {0}, struct('a', 0), @sin}
    expect_error(1, 'simscan', 'tau_match must be a number.', R, W, 3, tau{1});
  end
  % Every numeric class is read as a number.
  expect_equal(simscan(R, W, int32(2), single(0)), simscan(R, W, 2, 0), 'int32 N2, single tau_match');
  expect_equal(simscan(R, W, single(2.5), uint8(7)), simscan(R, W, 2, 0), 'single N2, uint8 tau_match');
  expect_error(1, 'simscan', 'search_window must have at least one row when ref_blk has none.', ...
               zeros(0, 1), zeros(0, 3), 1, 0);
  % An extent past 32 bits is refused by the bridge, not truncated.
  expect_error(1, 'simscan', ...
               'array extent 2147483648 does not fit in 32 bits (largest: 2147483647).', ...
               R, zeros(2^31, 0), 1, 0);
  check_call(R, W, 3, [1 1 1], [1 2 0], 'after the errors');
end

% Distances by the plain definition, in single precision; the arrays are
% random, so no two are equal and the ranking is the sorted order.
function against_brute_force()
  % h w H W N2
  cases = [3 3 12 15 5
           1 1  7  9 100
           4 2  9  8 10
           5 7  5  7 1
           2 5 30 40 20
           8 8 20 20 Inf
           3 1 10  1 4
           1 4  1 12 3];
  for k = 1:rows(cases)
    [h, w, H, Wn, n2] = num2cell(cases(k, :)){:};
    rand('state', k);
    R = rand(h, w);
    W = rand(H, Wn);
    [I, J] = ndgrid(0:H - h, 0:Wn - w);
    d = zeros(numel(I), 1, 'single');
    for p = 1:numel(I)
      d(p) = single(sum(sum((W(I(p) + (1:h), J(p) + (1:w)) - R) .^ 2)) / (h * w));
    end
    what = sprintf('%dx%d block in %dx%d window, N2 = %g', h, w, H, Wn, n2);
    if numel(unique(d)) ~= numel(d)
      error('%s: the test data has equal distances', what);
    end
    [~, order] = sort(d);
    order = order(1:min(n2, numel(order)));
    check_call(R, W, n2, I(order), J(order), what);
  end
end
