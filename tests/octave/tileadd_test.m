function tileadd_test
  % tileadd called from Octave through the bridge: the worked examples,
  % accumarray as the oracle on data whose sums are exact in any order, the
  % blocks of tilestrip put back as tilemerge does, the blocks simscan finds
  % put back at their places, and messages in their order.
  worked_examples();
  against_accumarray();
  round_trip_with_tilestrip();
  paired_with_simscan();
  errors_in_order();
end

% The 1-based linear indices of every element of blocks h x w at the 0-based
% positions (r(k), c(k)) of an array with hs rows, one block a column.
function idx = block_indices(h, w, r, c, hs)
  [i, j] = ndgrid(0:h - 1, 0:w - 1);
  idx = 1 + i(:) + j(:) * hs + (r(:) + c(:) * hs).';
end

function worked_examples()
  expect_equal(tileadd(ones(2), 1, 0, [3 3]), [0 0 0; 1 1 0; 1 1 0], 'one block');
  tileadd(ones(2), 1, 0, [3 3]);
  expect_equal(ans, [0 0 0; 1 1 0; 1 1 0], 'no output requested');
  B = cat(3, [1 2; 3 4], [10 20; 30 40]);
  [S, C] = tileadd(B, [0 1], [0 1], [3 3], [1 0.5]);
  expect_equal(S, [1 2 0; 3 9 10; 0 15 20], 'two weighted blocks: sums');
  expect_equal(C, [1 1 0; 1 1.5 0.5; 0 0.5 0.5], 'two weighted blocks: coverage');
  [S, C] = tileadd(B, [0; 1], [0 1], [3; 3]);
  expect_equal(S, [1 2 0; 3 14 20; 0 30 40], 'two blocks, no weights: sums');
  expect_equal(C, [1 1 0; 1 2 1; 0 1 1], 'two blocks, no weights: coverage');
  [S, C] = tileadd(B, [1 1], [1 1], [3 3], 2);
  expect_equal(S, [0 0 0; 0 22 44; 0 66 88], 'one weight for all, repeated position: sums');
  expect_equal(C, [0 0 0; 0 4 4; 0 4 4], 'one weight for all, repeated position: coverage');
  [S, C] = tileadd(zeros(2, 2, 0), [], [], [2 3]);
  expect_equal({S, C}, {zeros(2, 3), zeros(2, 3)}, 'no blocks');
  expect_equal(tileadd(zeros(0, 3, 2), [4 4], [0 0], [4 3]), zeros(4, 3), 'rowless blocks');
  [S, C] = tileadd([Inf; NaN], 0, 0, [2 1], 0);
  expect_equal({S, C}, {[NaN; NaN], [0; 0]}, 'weight 0 times Inf and NaN');
end

function against_accumarray()
  % blocks h x w, count, array rows, columns, weighted
  cases = [5 5 200 40 40 1
           8 8 1000 256 256 0
           1 1 50 3 3 1
           3 7 30 9 12 1
           4 4 500 10 10 0
           2 3 1 2 3 1];
  for k = 1:rows(cases)
    [h, w, n, hs, ws, weighted] = num2cell(cases(k, :)){:};
    rand('state', 800 + k);
    B = round(64 * rand(h, w, n)) - 32;
    r = floor((hs - h + 1) * rand(1, n));
    c = floor((ws - w + 1) * rand(n, 1));
    what = sprintf('%d blocks of %dx%d in %dx%d', n, h, w, hs, ws);
    idx = block_indices(h, w, r, c, hs);
    if weighted
      % Multiples of 1/4: the products and every sum stay exact.
      wt = (round(8 * rand(1, n)) - 2) / 4;
      [S, C] = tileadd(B, r, c, [hs ws], wt);
      vals = reshape(B, h * w, n) .* wt;
      cover = repmat(wt, h * w, 1);
    else
      [S, C] = tileadd(B, r, c, [hs ws]);
      vals = reshape(B, h * w, n);
      cover = ones(h * w, n);
    end
    expect_equal(S, reshape(accumarray(idx(:), vals(:), [hs * ws 1]), hs, ws), [what ': sums']);
    expect_equal(C, reshape(accumarray(idx(:), cover(:), [hs * ws 1]), hs, ws), ...
                 [what ': coverage']);
  end
end

function round_trip_with_tilestrip()
  % The columns of tilestrip as a stack of blocks at their grid positions,
  % in grid order: tilemerge's sums, added in the same order, to the bit.
  cases = {[9 8], [3 2], [2 3]; [16 16], [8 8], [1 1]; [7 7], [7 7], [1 1]};
  for k = 1:rows(cases)
    [ext, blk, st] = cases{k, :};
    rand('state', 900 + k);
    X = rand(ext) - 0.5;
    T = tilestrip(X, blk, st);
    [i, j] = ndgrid(0:st(1):ext(1) - blk(1), 0:st(2):ext(2) - blk(2));
    [S, C] = tileadd(reshape(T, blk(1), blk(2), []), i(:), j(:), ext);
    [S2, C2] = tilemerge(T, ext, blk, st);
    what = sprintf('%s X, %s blocks, steps %s', mat2str(ext), mat2str(blk), mat2str(st));
    expect_equal({S, C}, {S2, C2}, [what ': as tilemerge']);
    % A sum of one or two equal values, divided by their count, is exact.
    few = C == 1 | C == 2;
    expect_equal(S(few) ./ C(few), X(few), [what ': S ./ C']);
  end
end

function paired_with_simscan()
  % Integer-valued picture: the blocks simscan returns are copies of it, so
  % each covered pixel sums to its coverage times its value, exactly.
  rand('state', 1000);
  img = round(255 * rand(40, 50));
  r0 = 7;
  c0 = 11;
  window = img(r0 + (1:20), c0 + (1:25));
  ref = img(12:16, 20:24);
  [B, dr, dc] = simscan(ref, window, 30, 0);
  [S, C] = tileadd(B, r0 + dr, c0 + dc, size(img));
  covered = C > 0;
  expect_equal(S(covered) ./ C(covered), img(covered), 'simscan blocks: S ./ C');
  expect_equal(sum(C(:)), 30 * 25, 'simscan blocks: coverage');
  expect_equal(C(12:16, 20:24) >= 1, true(5), 'simscan blocks: the reference place covered');
  expect_equal(any(C(:, 1:c0)(:)) || any(C(1:r0, :)(:)), false, ...
               'simscan blocks: nothing outside the window');
end

function errors_in_order()
  B = ones(2, 2, 3);
  r = [0 1 0];
  count = 'Invalid number of input arguments.';
  expect_error(1, 'tileadd', count, B, r, r);
  expect_error(1, 'tileadd', count, B, r, r, [3 3], 1, 1);
  expect_error(3, 'tileadd', count, B, r, r);
  expect_error(3, 'tileadd', 'Too many output arguments.', B, r, r, [3 3]);
  badb = 'B should be a 2-D or 3-D double array.';
  expect_error(1, 'tileadd', badb, single(B), r, r, [3 3]);
  expect_error(1, 'tileadd', badb, ones(2, 2, 3, 2), r, r, [3 3]);
  expect_error(1, 'tileadd', badb, sparse(ones(2)), 0, 0, [3 3]);
  expect_error(1, 'tileadd', badb, {B}, 'r', 'c', 'sz');
  rkind = 'r must be a real double array.';
  ckind = 'c must be a real double array.';
  badr = 'r must hold one row offset for each block.';
  badc = 'c must hold one column offset for each block.';
  % The kind of the offsets before their count.
  expect_error(1, 'tileadd', rkind, B, int32([0 1]), 'c', 'sz');
  expect_error(1, 'tileadd', rkind, B, int32(r), r, [3 3]);
  expect_error(1, 'tileadd', rkind, B, complex(r, 1), r, [3 3]);
  expect_error(1, 'tileadd', rkind, B, sparse(r), r, [3 3]);
  expect_error(1, 'tileadd', rkind, B, r > 0, r, [3 3]);
  expect_error(1, 'tileadd', badr, B, [0 1], 'c', 'sz');
  expect_error(1, 'tileadd', ckind, B, r, single([0 1]), 'sz');
  expect_error(1, 'tileadd', ckind, B, r, {0, 1, 0}, [3 3]);
  expect_error(1, 'tileadd', badc, B, r, [0 1 0 1], 'sz');
  size_msg = 'Invalid array size.';
  expect_error(1, 'tileadd', size_msg, B, r, r, [3 3 1], 'w');
  expect_error(1, 'tileadd', size_msg, B, r, r, [3 2.5]);
  expect_error(1, 'tileadd', size_msg, B, r, r, [-1 3]);
  expect_error(1, 'tileadd', size_msg, B, r, r, [3 Inf]);
  wkind = 'weights must be a real double array.';
  badw = 'weights must hold one value for each block, or a single value.';
  expect_error(1, 'tileadd', wkind, B, r, r, [3 3], single(1));
  expect_error(1, 'tileadd', wkind, B, r, r, [3 3], true(1, 2));
  expect_error(1, 'tileadd', wkind, B, [0 9 0], r, [3 3], {1});
  expect_error(1, 'tileadd', badw, B, r, r, [3 3], [1 1]);
  expect_error(1, 'tileadd', badw, B, r, r, [3 3], []);
  expect_error(1, 'tileadd', 'Block 2 does not fit in the array.', B, r, [0 2 0], [3 3]);
  expect_error(1, 'tileadd', 'Block 3 does not fit in the array.', B, [0 0 0.5], r, [3 3]);
  expect_error(1, 'tileadd', 'Block 1 does not fit in the array.', B, [-1 0 0], r, [3 3]);
  expect_error(1, 'tileadd', 'Block 2 does not fit in the array.', B, [0 NaN 9], r, [3 3]);
  expect_error(1, 'tileadd', 'Block 2 does not fit in the array.', B, r, r, [2 3]);
  % A wide B, empty too, is refused by the bridge, not taken at cut extents.
  too_large = @(e) sprintf('array extent %d does not fit in 32 bits (largest: 2147483647).', e);
  expect_error(1, 'tileadd', too_large(2^32 + 2), zeros(1, 0, 2^32 + 2), [0 0], [5 5], [13 6]);
  expect_error(1, 'tileadd', too_large(2^32 + 1), zeros(2, 0, 2^32 + 1), 0, 7, [3 3]);
  expect_equal(tileadd(1, 0, 0, [1 1]), 1, 'after the errors');
end
