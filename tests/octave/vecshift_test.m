function vecshift_test
  % vecshift called from Octave through the bridge: the worked cases, the
  % errors, and X + V(:).' as the oracle.
  worked_cases();
  errors_leave_octave_usable();
  against_broadcast();
end

function worked_cases()
  expect_equal(vecshift([1 2; 3 4], [10 20]), [11 22; 13 24], 'row V');
  expect_equal(vecshift([1 2; 3 4], [10; 20]), [11 22; 13 24], 'column V');
  expect_equal(vecshift(zeros(0, 3), [1 2 3]), zeros(0, 3), '0x3 X');
  expect_equal(vecshift(zeros(3, 0), zeros(1, 0)), zeros(3, 0), '3x0 X, 1x0 V');
  expect_equal(vecshift(zeros(3, 0), zeros(0, 1)), zeros(3, 0), '3x0 X, 0x1 V');
  expect_equal(vecshift([1; 2; 3], 10), [11; 12; 13], '1x1 V, one column');
  expect_equal(vecshift(2, 3), 5, '1x1 X and V');
  expect_equal(vecshift([Inf 1; 2 NaN], [-Inf 1]), [NaN 2; -Inf NaN], 'IEEE sums');
  vecshift([1 2; 3 4], [10 20]);
  expect_equal(ans, [11 22; 13 24], 'no output requested');
end

function errors_leave_octave_usable()
  X = [1 2; 3 4];
  V = [10 20];
  expect_error(1, 'vecshift', 'Two input arguments required.', X);
  expect_error(1, 'vecshift', 'Two input arguments required.', X, V, V);
  expect_error(2, 'vecshift', 'Two input arguments required.', X);
  expect_error(2, 'vecshift', 'Too many output arguments.', X, V);
  badx = 'VECSHIFT requires that X be a double matrix.';
  expect_error(1, 'vecshift', badx, complex(X, 1), V);
  expect_error(1, 'vecshift', badx, single(X), V);
  expect_error(1, 'vecshift', badx, ones(2, 2, 2), V);
  expect_error(1, 'vecshift', badx, sparse(X), V);
  expect_error(1, 'vecshift', badx, int16(X), ones(2, 3));
  % An extent past 32 bits is refused by the bridge, not truncated.
  expect_error(1, 'vecshift', ...
               'array extent 2147483648 does not fit in 32 bits (largest: 2147483647).', ...
               zeros(2^31, 0), zeros(1, 0));
  badv = 'VECSHIFT requires that V be a double vector.';
  expect_error(1, 'vecshift', badv, zeros(3, 0), zeros(0, 0));
  expect_error(1, 'vecshift', badv, ones(2, 6), ones(2, 3));
  expect_error(1, 'vecshift', badv, X, single(V));
  expect_error(1, 'vecshift', badv, X, complex(V, 1));
  expect_error(1, 'vecshift', badv, X, sparse(V));
  mismatch = 'Error in VECSHIFT: dimensions of V and X must agree.';
  expect_error(1, 'vecshift', mismatch, X, 10);
  expect_error(1, 'vecshift', mismatch, ones(2, 3), V);
  expect_error(1, 'vecshift', mismatch, ones(2, 3), V.');
  expect_equal(vecshift(X, V), [11 22; 13 24], 'after the errors');
end

function against_broadcast()
  % rows, columns
  cases = [1 1; 1 9; 9 1; 7 5; 64 33; 250 3];
  for k = 1:rows(cases)
    [m, n] = num2cell(cases(k, :)){:};
    rand('state', 200 + k);
    X = (rand(m, n) - 0.5) * 1e3;
    V = rand(1, n) - 0.5;
    what = sprintf('%dx%d', m, n);
    expect_equal(vecshift(X, V), X + V(:).', [what ', row V']);
    expect_equal(vecshift(X, V.'), X + V(:).', [what ', column V']);
  end
end
