function simgroup_test
  % simgroup called from Octave through the bridge. The oracle is the loop of
  % simscan calls that simgroup's help gives (each reference's window sliced
  % out of X, every call given the clamped count n), with the distances
  % summed by their definition: on random and tie-heavy images, references
  % at every border and corner, every thread count and PATCHMEX_THREADS
  % value giving the same bits; then the help's examples as written and the
  % messages in their order.
  help_examples();
  against_simscan();
  reference_shapes();
  outputs_requested();
  thread_counts_agree();
  environment_threads();
  errors_in_order();
end

% The NaN every NaN distance is stored as: bits FFF8000000000000.
function v = default_nan()
  v = typecast(uint32([0 hex2dec('FFF80000')]), 'double');
end

% The distances of the blocks B (h x w x n) to ref by their definition: the
% squares of one block added one at a time, block rows outer, columns inner,
% from 0; one division by the element count; rounded to single. Every NaN
% as the stored one.
function d = distances(ref, B)
  [h, w] = size(ref);
  n = size(B, 3);
  diffs = B - ref;
  terms = reshape(permute(diffs .* diffs, [2 1 3]), h * w, n);
  s = zeros(n, 1);
  for t = 1:h * w
    s = s + terms(t, :).';
  end
  d = double(single(s / (h * w)));
  d(isnan(d)) = default_nan();
end

% The loop of simgroup's help: for reference g the window's first and last
% block rows r0, r1 and columns c0, c1, one simscan call with the count n
% that every column has, and the matches placed in X.
function [R, C, D] = by_simscan(X, rr, cc, blocksize, radius, N2)
  BH = blocksize(1);
  BW = blocksize(end);
  [H, W] = size(X);
  rr = rr(:);
  cc = cc(:);
  r0 = max(0, rr - radius(1));
  r1 = min(H - BH, rr + radius(1));
  c0 = max(0, cc - radius(end));
  c1 = min(W - BW, cc + radius(end));
  n = min([N2; (r1 - r0 + 1) .* (c1 - c0 + 1)]);
  G = numel(rr);
  R = zeros(n, G);
  C = zeros(n, G);
  D = zeros(n, G);
  for g = 1:G
    ref = X(rr(g)+1:rr(g)+BH, cc(g)+1:cc(g)+BW);
    [B, ir, ic] = simscan(ref, X(r0(g)+1:r1(g)+BH, c0(g)+1:c1(g)+BW), n, 0);
    R(:, g) = r0(g) + ir(:);
    C(:, g) = c0(g) + ic(:);
    D(:, g) = distances(ref, B);
  end
end

% Every corner, the middle of every border and the centre, then `extra`
% random places: 0-based references of BH x BW blocks in H x W.
function [rr, cc] = everywhere(H, W, BH, BW, extra)
  [i, j] = ndgrid(unique([0, floor((H - BH) / 2), H - BH]), ...
                  unique([0, floor((W - BW) / 2), W - BW]));
  rr = [i(:); floor((H - BH + 1) * rand(extra, 1))];
  cc = [j(:); floor((W - BW + 1) * rand(extra, 1))];
end

function help_examples()
  code = help_example('simgroup');
  expect_equal(numel(code), 2, 'simgroup help: example paragraphs');
  evalc(code{1});
  expect_equal({R, C, D}, {[1; 1; 1], [1; 2; 0], [0; 1; 1]}, 'simgroup help: first example');
  [~, ir, ic] = simscan([6 7; 10 11], X, 3, 0);
  expect_equal({R, C}, {ir(:), ic(:)}, 'simgroup help: simscan in the whole of X');
  evalc(code{2});
  expect_equal({size(R), size(C)}, {[16 225], [16 225]}, 'simgroup help: group filter, R and C');
  expect_equal(size(G), [25 16 225], 'simgroup help: group filter, groups');
  expect_equal({size(S), sum(W(:))}, {[64 64], 225 * 16 * 25}, ...
               'simgroup help: group filter, sums and coverage');
  expect_equal(isnan(Y), W == 0, 'simgroup help: group filter, NaN where no block lies');
end

function against_simscan()
  rand('state', 2500);
  with_nans = rand(18, 21);
  with_nans(rand(18, 21) < 0.06) = NaN;
  with_infs = round(4 * rand(16, 17));
  with_infs(rand(16, 17) < 0.05) = Inf;
  with_infs(rand(16, 17) < 0.05) = -Inf;
  zeros_signed = zeros(14, 15);
  zeros_signed(rand(14, 15) < 0.5) = -0;
  zeros_signed(rand(14, 15) < 0.1) = 1;
  areas = rand(20, 22);
  areas(3:12, 5:16) = 3;
  areas(14:20, 1:9) = -1;
  % NaNs of other payloads (signalling, negative, with bits) among ties
  payloads = round(2 * rand(15, 16));
  payloads(rand(15, 16) < 0.05) = from_bits('7FF00000', '00000001');
  payloads(rand(15, 16) < 0.05) = from_bits('FFF80000', '00000000');
  payloads(rand(15, 16) < 0.05) = from_bits('7FF81234', '56789ABC');
  % name, X, blocksize, radius, N2, extra random references
  cases = {
    'random',                   rand(20, 25) - 0.5,          3,         4,         10,  6
    'random, 2x5 blocks',       rand(20, 25),                [2 5],     [3 1],     6,   6
    '1x1 blocks, the clamp',    rand(11, 13),                1,         2,         25,  4
    'blocks as large as X',     rand(12, 9),                 [12 9],    3,         4,   2
    'blocks a row of X',        rand(6, 9),                  [1 9],     [2 0],     5,   3
    'radius 0',                 rand(10, 12),                [3 2],     0,         7,   4
    'radius beyond the image',  rand(9, 11),                 [2 3],     50,        100, 3
    'radius 2^31-1, N2 2^31-1', rand(7, 8),                  2,         2^31 - 1,  2^31 - 1, 2
    'constant',                 7 * ones(13, 14),            3,         3,         20,  4
    'constant areas',           areas,                       [4 3],     [2 5],     30,  8
    'repeated rows',            repmat(rand(1, 19), 17, 1),  [2 3],     5,         40,  6
    'repeated tile',            repmat(rand(3, 4), 5, 5),    [3 4],     [6 8],     50,  6
    'small integers',           round(2 * rand(16, 18)),     2,         4,         30,  8
    'NaN',                      with_nans,                   3,         [4 3],     25,  8
    '+-Inf',                    with_infs,                   2,         3,         16,  8
    '+-0',                      zeros_signed,                [2 3],     4,         20,  6
    'NaN payloads',             payloads,                    2,         3,         20,  8
    'one row',                  rand(1, 30),                 [1 4],     [0 6],     9,   5
    'one column',               rand(30, 1),                 [5 1],     [7 0],     12,  5
    '1x1 image',                -2.5,                        1,         3,         4,   0
  };
  for k = 1:rows(cases)
    [what, X, blocksize, radius, N2, extra] = cases{k, :};
    rand('state', 2600 + k);
    [rr, cc] = everywhere(rows(X), columns(X), blocksize(1), blocksize(end), extra);
    [R0, C0, D0] = by_simscan(X, rr, cc, blocksize, radius, N2);
    [R, C, D] = simgroup(X, rr, cc, blocksize, radius, N2);
    expect_bits({R, C, D}, {R0, C0, D0}, what);
  end
end

function reference_shapes()
  % No reference: n = N2, and each output N2 x 0.
  X = rand(6, 7);
  [R, C, D] = simgroup(X, [], [], 2, 1, 5);
  expect_equal({R, C, D}, {zeros(5, 0), zeros(5, 0), zeros(5, 0)}, 'no reference');
  [R, C] = simgroup(X, zeros(0, 3), zeros(2, 0), [6 7], 0, 2^31 - 1, 3);
  expect_equal({size(R), size(C)}, {[2^31 - 1, 0], [2^31 - 1, 0]}, 'no reference, largest N2');
  % r and c of any shapes, read in storage order; -0 is 0.
  rr = [0 1 2; 3 2 -0];
  cc = reshape([4 3 2 1 0 4], 1, 2, 3);
  [R, C, D] = simgroup(X, rr, cc, [3 2], [1 2], 6);
  [R0, C0, D0] = by_simscan(X, [0 3 1 2 2 0], [4 3 2 1 0 4], [3 2], [1 2], 6);
  expect_bits({R, C, D}, {R0, C0, D0}, 'references as a matrix');
end

function outputs_requested()
  rand('state', 2700);
  X = round(3 * rand(15, 16));
  [rr, cc] = everywhere(15, 16, 3, 3, 10);
  [R, C, D] = simgroup(X, rr, cc, 3, 4, 12);
  simgroup(X, rr, cc, 3, 4, 12);
  expect_bits(ans, R, 'no output requested: R in ans');
  expect_bits(simgroup(X, rr, cc, 3, 4, 12), R, 'one output');
  [R2, C2] = simgroup(X, rr, cc, 3, 4, 12);
  expect_bits({R2, C2}, {R, C}, 'two outputs');
end

function thread_counts_agree()
  % Ties everywhere (small integers, a constant area, NaN), so that any
  % column computed from another worker's list or a shared count would show.
  rand('state', 2800);
  X = round(3 * rand(48, 50));
  X(10:25, 12:30) = 1;
  X(rand(48, 50) < 0.02) = NaN;
  [i, j] = ndgrid(0:3:44, 0:3:46);
  rr = i(:);
  cc = j(:);
  G = numel(rr);
  [R1, C1, D1] = simgroup(X, rr, cc, 4, [5 4], 24, 1);
  [R0, C0, D0] = by_simscan(X, rr, cc, 4, [5 4], 24);
  expect_bits({R1, C1, D1}, {R0, C0, D0}, '1 thread');
  for t = [2 3 7 G - 1 G G + 1 256 257 1000 2^31 - 1]
    [R, C, D] = simgroup(X, rr, cc, 4, [5 4], 24, t);
    what = sprintf('%d threads, %d references', t, G);
    expect_bits({R, C, D}, {R1, C1, D1}, what);
  end
  [R, C, D] = simgroup(X, rr, cc, 4, [5 4], 24);
  expect_bits({R, C, D}, {R1, C1, D1}, 'default threads');
  % More threads than references.
  [R1, C1, D1] = simgroup(X, [0 44 20], [0 46 23], 4, 6, 30, 1);
  for t = [2 3 4 7]
    [R, C, D] = simgroup(X, [0 44 20], [0 46 23], 4, 6, 30, t);
    what = sprintf('%d threads, 3 references', t);
    expect_bits({R, C, D}, {R1, C1, D1}, what);
  end
end

function environment_threads()
  % Without the seventh input the count comes from PATCHMEX_THREADS, read
  % at each call; a value that is not a whole number of at least 1 falls
  % back to the processor count. None changes a bit of the outputs.
  rand('state', 2900);
  X = round(2 * rand(30, 32));
  [i, j] = ndgrid(0:2:26, 0:2:28);
  [R1, C1, D1] = simgroup(X, i, j, [4 3], 3, 16, 1);
  old = getenv('PATCHMEX_THREADS');
  unwind_protect
    for v = {'1', '2', '3', '7', '64', '300', ' 5 ', '4.0', '1e1', '0', '-3', '2.5', 'NaN', ...
             'Inf', '-Inf', 'abc', '', '3x', '0x10', '99999999999999999999'}
      setenv('PATCHMEX_THREADS', v{1});
      [R, C, D] = simgroup(X, i, j, [4 3], 3, 16);
      what = sprintf('PATCHMEX_THREADS="%s"', v{1});
      expect_bits({R, C, D}, {R1, C1, D1}, what);
    end
    % The seventh input overrides the environment.
    setenv('PATCHMEX_THREADS', 'abc');
    expect_bits(simgroup(X, i, j, [4 3], 3, 16, 5), R1, 'threads 5 over a bad PATCHMEX_THREADS');
  unwind_protect_cleanup
    if isempty(old)
      unsetenv('PATCHMEX_THREADS');
    else
      setenv('PATCHMEX_THREADS', old);
    end
  end_unwind_protect
end

function errors_in_order()
  % Each call also breaks every later check, so that it shows the order.
  X = [1 2 3 4; 5 6 7 8; 9 10 11 12];
  count = 'Invalid number of input arguments.';
  expect_error(1, 'simgroup', count);
  expect_error(1, 'simgroup', count, X, 1, 1, 2, 1);
  expect_error(4, 'simgroup', count, X, 1, 1, 2, 1, 3, 1, 1);
  expect_error(4, 'simgroup', 'Too many output arguments.', single(X), 1, 1, 0, 1, 3);
  badx = 'X should be a 2-D double matrix.';
  for x = {single(X), int32(X), logical(X), complex(X, 1), sparse(X), ones(3, 4, 2), {X}, 'abc'}
    expect_error(1, 'simgroup', badx, x{1}, 'r', 'c', 0, -1, 0);
  end
  badb = 'Invalid block size.';
  for b = {0, -1, 1.5, NaN, Inf, -Inf, 2^31, [2 2 2], [], single(2), int32(2), true, ...
           complex(2, 1), {2}, 'ab', sparse(2)}
    expect_error(1, 'simgroup', badb, X, 'r', 'c', b{1}, -1, 0);
  end
  large = 'Block size too large.';
  for b = {[4 1], [1 5], 2^31 - 1, 5}
    expect_error(1, 'simgroup', large, X, 'r', 'c', b{1}, -1, 0);
  end
  expect_error(1, 'simgroup', large, [], 'r', 'c', 1, -1, 0);
  badr = 'r must be a real double array.';
  for r = {int32(1), single(1), true, complex(1, 1), sparse(1), {1}, 'a'}
    expect_error(1, 'simgroup', badr, X, r{1}, 'c', 2, -1, 0);
  end
  badc = 'c must be a real double array.';
  for c = {int32(1), single(1), true, complex(1, 1), sparse(1), {1}, 'a'}
    expect_error(1, 'simgroup', badc, X, 1, c{1}, 2, -1, 0);
  end
  each = 'r and c must hold one value for each reference.';
  expect_error(1, 'simgroup', each, X, [0 1], 1, 2, -1, 0);
  expect_error(1, 'simgroup', each, X, [], 1, 2, -1, 0);
  expect_error(1, 'simgroup', each, X, ones(2, 3), ones(1, 5), 2, -1, 0);
  badrad = 'Invalid radius.';
  for rad = {-1, 0.5, NaN, Inf, -Inf, 2^31, [1 2 3], [], single(1), int32(1), true, {1}, ...
             complex(1, 1)}
    expect_error(1, 'simgroup', badrad, X, 9, 9, 2, rad{1}, 0);
  end
  badn = 'N2 must be a whole number of at least 1.';
  for n2 = {0, -1, 2.5, NaN, Inf, 2^31, [1 2], [], single(3), int32(3), true, {3}, 'a', ...
            complex(3, 1)}
    expect_error(1, 'simgroup', badn, X, 9, 9, 2, 1, n2{1}, 0);
  end
  badt = 'threads must be a whole number of at least 1.';
  for t = {0, -1, 2.5, NaN, Inf, 2^31, [1 2], [], single(3), int32(3), true, {3}, 'a', ...
           complex(3, 1)}
    expect_error(1, 'simgroup', badt, X, 9, 9, 2, 1, 3, t{1});
  end
  % The first reference that does not fit, by its number from 1, rows or
  % columns alike.
  fits = misfits();
  for k = 1:rows(fits)
    expect_error(1, 'simgroup', sprintf('Reference %d does not fit in X.', fits{k, 3}), ...
                 X, fits{k, 1}, fits{k, 2}, 2, 1, 3);
  end
  % X's extent past 32 bits is refused by the bridge before the module runs.
  expect_error(1, 'simgroup', ...
               'array extent 2147483648 does not fit in 32 bits (largest: 2147483647).', ...
               zeros(2^31, 0), 0, 0, 1, 0, 1);
  % "X is too large.", "Too many references." and "Search window too large."
  % need arrays of 2^31 elements or more, or extents the bridge refuses:
  % the stand-in host's tests raise them.
  [R, C, D] = simgroup(X, 1, 1, 2, 1, 3);
  expect_equal({R, C, D}, {[1; 1; 1], [1; 2; 0], [0; 1; 1]}, 'after the errors');
end
