function stackrank_test
  % stackrank called from Octave through the bridge: the worked examples, the
  % count and threshold rules, the errors, and a brute-force oracle.
  worked_examples();
  errors_leave_octave_usable();
  against_brute_force();
end

function worked_examples()
  R = reshape([1 2 3 4], 2, 2);
  s0 = reshape([1 2 3 6], 2, 2);  % distance 1
  s1 = reshape([1 2 3 4], 2, 2);  % distance 0
  s2 = reshape([2 2 3 4], 2, 2);  % distance 0.25
  S = cat(3, s0, s1, s2);
  expect_equal(stackrank(R, S, 2, 0), cat(3, s1, s2), '2x2x3 stack, N2 = 2');
  expect_equal(stackrank(R, S, 5, 0), cat(3, s1, s2, s0), '2x2x3 stack, N2 = 5');
  expect_equal(stackrank(R, S, Inf, 0), cat(3, s1, s2, s0), '2x2x3 stack, N2 = Inf');
  expect_equal(stackrank(R, S, 2.9, 0), cat(3, s1, s2), 'N2 = 2.9 gives 2 slices');
  for n2 = [0 -0.5 0.7]
    expect_equal(stackrank(R, S, n2, 0), zeros(2, 2, 0), sprintf('N2 = %g', n2));
  end
  for tau = [-1 1e300 NaN Inf]
    expect_equal(stackrank(R, S, 3, tau), cat(3, s1, s2, s0), sprintf('tau_match = %g', tau));
  end
  stackrank(R, S, 1, 0);
  expect_equal(ans, s1, 'no output requested');
  expect_equal(stackrank(complex(R, 1), complex(S, -2), 3, 0), cat(3, s1, s2, s0), ...
               'complex inputs: real parts');

  S = reshape([1 0 1 0], 1, 1, 4);
  expect_equal(stackrank(0, S, 2, 0), reshape([0 0], 1, 1, 2), '1x1x4 stack, N2 = 2');
  expect_equal(stackrank(0, S, 4, 0), reshape([0 0 1 1], 1, 1, 4), '1x1x4 stack, N2 = 4');

  expect_equal(stackrank(R, zeros(2, 2, 0), 3, 0), zeros(2, 2, 0), 'stack of no slices');
  expect_equal(stackrank(R, s0, 1, 0), s0, '2-D stack is one slice');
  expect_equal(stackrank(R, s0, 9, 0), s0, '2-D stack, N2 = 9');
  % Only the first slice of a 3-D reference block is compared.
  expect_equal(stackrank(cat(3, R, 100 + R), cat(3, s0, s1, s2), 2, 0), cat(3, s1, s2), ...
               '3-D reference block');
  % Slices larger than the reference block: runs of its size.
  expect_equal(stackrank(5, [5; 7], 1, 0), 5, 'stack slice larger than the reference block');
end

function errors_leave_octave_usable()
  R = reshape([1 2 3 4], 2, 2);
  S = cat(3, R + 1, R);
  expect_error(1, 'stackrank', 'Not enough input arguments.', R, S, 1);
  expect_error(1, 'stackrank', 'only 2D and 3D arrays supported.', ones(2, 2, 2, 2), S, 1, 0);
  expect_error(1, 'stackrank', 'only 2D and 3D arrays supported.', R, ones(2, 2, 2, 2), 1, 0);
  notdouble = 'ref_blk and array3D_in must be full double arrays.';
  expect_error(1, 'stackrank', notdouble, single(R), S, 1, 0);
  expect_error(1, 'stackrank', notdouble, R, int8(S), 1, 0);
  expect_error(1, 'stackrank', notdouble, true(2), S, 1, 0);
  expect_error(1, 'stackrank', notdouble, R, 'abcd', 1, 0);
  expect_error(1, 'stackrank', notdouble, sparse(R), S, 1, 0);
  expect_error(2, 'stackrank', 'Too many output arguments.', R, S, 1, 0);
  expect_error(3, 'stackrank', 'Too many output arguments.', {}, 'a', 1, 0);
  for n2 = {'1', true, false(1, 0), '', {2}, struct('a', 2), @sin}
    expect_error(1, 'stackrank', 'N2 must be a number.', R, S, n2{1}, 0);
  end
  for n2 = {NaN, -1, -3.5, [], int8(-2)}
    expect_error(1, 'stackrank', 'N2 must be a nonnegative number.', R, S, n2{1}, 0);
  end
  for tau = {'0', true, {0}, struct('a', 0), @sin}
    expect_error(1, 'stackrank', 'tau_match must be a number.', R, S, 1, tau{1});
  end
  expect_equal(stackrank(R, S, int32(1), single(0)), R, 'int32 N2, single tau_match');
  expect_error(1, 'stackrank', 'ref_blk must have at least one slice.', zeros(2, 2, 0), S, 1, 0);
  expect_error(1, 'stackrank', 'array3D_in slices must have at least as many elements as ref_blk.', ...
               R, ones(1, 2, 3), 1, 0);
  % An extent past 32 bits is refused by the bridge, not truncated.
  too_large = 'array extent 2147483648 does not fit in 32 bits (largest: 2147483647).';
  expect_error(1, 'stackrank', too_large, zeros(0, 1), zeros(2^31, 0), 1, 0);
  expect_error(1, 'stackrank', too_large, zeros(0, 1), zeros(0, 1, 2^31), 1, 0);
  expect_equal(stackrank(R, S, 2, 0), cat(3, R, R + 1), 'after the errors');
end

% Distances by the plain definition, in single precision; the arrays are
% random, so no two are equal and the ranking is the sorted order.
function against_brute_force()
  % h w D N2
  cases = [2 2 10 3
           1 1 50 50
           8 8 40 7
           3 5 17 100
           6 1 12 Inf
           1 7  1 1];
  for k = 1:rows(cases)
    [h, w, D, n2] = num2cell(cases(k, :)){:};
    rand('state', 100 + k);
    R = rand(h, w);
    S = rand(h, w, D);
    d = zeros(D, 1, 'single');
    for s = 1:D
      d(s) = single(sum(sum((S(:, :, s) - R) .^ 2)) / (h * w));
    end
    what = sprintf('%dx%d reference, %d slices, N2 = %g', h, w, D, n2);
    if numel(unique(d)) ~= D
      error('%s: the test data has equal distances', what);
    end
    [~, order] = sort(d);
    expect_equal(stackrank(R, S, n2, 0), S(:, :, order(1:min(n2, D))), what);
  end
end
