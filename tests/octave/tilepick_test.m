function tilepick_test
  % tilepick called from Octave through the bridge: against plain indexing,
  % bit for bit; the adjoint of tileadd on integer data, where every sum is
  % exact in any order; the help's examples as written; messages in their
  % order.
  help_examples();
  against_indexing();
  adjoint_of_tileadd();
  errors_in_order();
end

% B(:, :, k) = X(r(k)+1 : r(k)+BH, c(k)+1 : c(k)+BW), by indexing.
function B = by_indexing(X, r, c, BH, BW)
  B = zeros(BH, BW, numel(r));
  for k = 1:numel(r)
    B(:, :, k) = X(r(k)+1:r(k)+BH, c(k)+1:c(k)+BW);
  end
end

function help_examples()
  code = help_example('tilepick');
  expect_equal(numel(code), 2, 'tilepick help: example paragraphs');
  evalc(code{1});
  expect_equal(B, cat(3, [6 7; 10 11], [3 4; 7 8]), 'tilepick help: first example');
  evalc(code{2});
  expect_equal({size(R), size(C), size(B)}, {[32 1], [32 1], [8 8 32]}, ...
               'tilepick help: one group');
  expect_equal({size(S), sum(W(:))}, {[64 64], 32 * 64}, 'tilepick help: sums and coverage');
  % Random data: the reference itself is the one match at distance 0.
  expect_equal([R(1) C(1)], [20 30], 'tilepick help: the reference first');
  expect_equal(all(all(W(21:28, 31:38) >= 1)), true, 'tilepick help: the reference covered');
end

function against_indexing()
  rand('state', 2510);
  special = rand(9, 11);
  special([3 17 40 71 90]) = [from_bits('7FF00000', '00000001'), -0, Inf, -Inf, ...
                              from_bits('FFF81234', '56789ABC')];
  special(55) = from_bits('00000000', '00000001');  % the least subnormal
  % name, X, BH, BW, count of random blocks
  cases = {
    'random 8x8 blocks',     rand(40, 37),  8,  8,  50
    'non-square blocks',     rand(20, 30),  3,  7,  40
    '1x1 blocks',            rand(5, 6),    1,  1,  60
    'blocks as large as X',  rand(7, 9),    7,  9,  3
    'one block',             rand(12, 10),  4,  5,  0
    'special values',        special,       3,  2,  30
    'one row',               rand(1, 25),   1,  6,  10
    'one column',            rand(25, 1),   6,  1,  10
  };
  for k = 1:rows(cases)
    [what, X, BH, BW, extra] = cases{k, :};
    rand('state', 2610 + k);
    [H, W] = size(X);
    % corners first, then random places (repeats likely)
    r = [0 H - BH 0 H - BH floor((H - BH + 1) * rand(1, extra))];
    c = [0 0 W - BW W - BW floor((W - BW + 1) * rand(1, extra))];
    if strcmp(what, 'one block')
      r = 1;
      c = 2;
    end
    want = by_indexing(X, r, c, BH, BW);
    expect_bits(tilepick(X, r, c, [BH BW]), want, [what ': row vectors']);
    expect_bits(tilepick(X, r(:), c, [BH; BW]), want, [what ': a column and a row']);
    if BH == BW
      expect_bits(tilepick(X, r, c, BH), want, [what ': one block extent']);
    end
  end
  % Positions of any shape, read in storage order; -0 is 0.
  X = rand(6, 7);
  r = [0 2 -0; 1 3 4];
  c = reshape([5 0 1 2 3 5], 1, 3, 2);
  expect_bits(tilepick(X, r, c, 2), by_indexing(X, r(:), c(:), 2, 2), 'positions as arrays');
  % No block: BH x BW x 0.
  expect_equal(tilepick(X, [], [], [2 3]), zeros(2, 3, 0), 'no block');
  expect_equal(tilepick(X, zeros(0, 4), zeros(3, 0), 6), zeros(6, 6, 0), 'no block, empty shapes');
  % One output requested or none: the same stack.
  tilepick(X, [1 2], [3 0], 3);
  expect_bits(ans, by_indexing(X, [1 2], [3 0], 3, 3), 'no output requested');
end

function adjoint_of_tileadd()
  % Integers small enough that every product and sum is exact in any order.
  % H, W, BH, BW, count
  cases = [30 31 5 5 200
           16 16 8 8 30
           9 12 3 4 80
           6 6 6 6 4
           7 5 1 1 100];
  for k = 1:rows(cases)
    [H, W, BH, BW, n] = num2cell(cases(k, :)){:};
    rand('state', 2710 + k);
    X = round(16 * rand(H, W)) - 8;
    Y = round(16 * rand(BH, BW, n)) - 8;
    r = floor((H - BH + 1) * rand(n, 1));
    c = floor((W - BW + 1) * rand(1, n));
    what = sprintf('%d blocks of %dx%d in %dx%d', n, BH, BW, H, W);
    P = tilepick(X, r, c, [BH BW]);
    A = tileadd(Y, r, c, [H W]);
    expect_equal(sum(P(:) .* Y(:)), sum(X(:) .* A(:)), [what ': <tilepick(X), Y> = <X, tileadd(Y)>']);
    [S, K] = tileadd(P, r, c, [H W]);
    expect_equal(S, X .* K, [what ': tileadd(tilepick(X)) = X .* coverage']);
  end
end

function errors_in_order()
  % Each call also breaks every later check, so that it shows the order.
  X = [1 2 3 4; 5 6 7 8; 9 10 11 12];
  count = 'Invalid number of input arguments.';
  expect_error(1, 'tilepick', count);
  expect_error(1, 'tilepick', count, X, 1, 1);
  expect_error(2, 'tilepick', count, X, 1, 1, 2, 3);
  expect_error(2, 'tilepick', 'Too many output arguments.', single(X), 'r', 'c', 0);
  badx = 'X should be a 2-D double matrix.';
  for x = {single(X), int32(X), logical(X), complex(X, 1), sparse(X), ones(3, 4, 2), {X}, 'abc'}
    expect_error(1, 'tilepick', badx, x{1}, 'r', 'c', 0);
  end
  badr = 'r must be a real double array.';
  for r = {int32(1), single(1), true, complex(1, 1), sparse(1), {1}, 'a'}
    expect_error(1, 'tilepick', badr, X, r{1}, 'c', 0);
  end
  badc = 'c must be a real double array.';
  for c = {int32(1), single(1), true, complex(1, 1), sparse(1), {1}, 'a'}
    expect_error(1, 'tilepick', badc, X, 1, c{1}, 0);
  end
  each = 'r and c must hold one value for each block.';
  expect_error(1, 'tilepick', each, X, [0 1], 1, 0);
  expect_error(1, 'tilepick', each, X, [], 1, 0);
  expect_error(1, 'tilepick', each, X, ones(2, 3), ones(1, 5), 0);
  badb = 'Invalid block size.';
  for b = {0, -1, 1.5, NaN, Inf, -Inf, 2^31, [2 2 2], [], single(2), int32(2), true, ...
           complex(2, 1), {2}, 'ab', sparse(2)}
    expect_error(1, 'tilepick', badb, X, 9, 9, b{1});
  end
  large = 'Block size too large.';
  for b = {[4 1], [1 5], 2^31 - 1, 5}
    expect_error(1, 'tilepick', large, X, 9, 9, b{1});
  end
  expect_error(1, 'tilepick', large, [], [], [], 1);
  % The first block that does not fit, by its number from 1, rows or columns
  % alike.
  fits = misfits();
  for k = 1:rows(fits)
    expect_error(1, 'tilepick', sprintf('Block %d does not fit in X.', fits{k, 3}), ...
                 X, fits{k, 1}, fits{k, 2}, 2);
  end
  % X's extent past 32 bits is refused by the bridge before the module runs.
  expect_error(1, 'tilepick', ...
               'array extent 2147483648 does not fit in 32 bits (largest: 2147483647).', ...
               zeros(2^31, 0), 0, 0, 1);
  % "X is too large." and "Too many blocks." need arrays of 2^31 elements or
  % extents the bridge refuses: the stand-in host's tests raise them.
  expect_equal(tilepick(X, 1, 1, 2), [6 7; 10 11], 'after the errors');
end
