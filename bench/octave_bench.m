function octave_bench(only)
  % OCTAVE_BENCH times each module, called from Octave, against what an
  % Octave user writes instead, in interleaved rounds: each round runs one
  % batch of every contender of a case, in a new seeded order each round
  % (so that no contender always follows the same one); a contender's time is
  % its median. Matching cases take each call's input from 64 distinct ones
  % in turn: one input repeated lets the branch predictor learn the ranking.
  % OCTAVE_BENCH runs every case but the demo's matching on all processors;
  % OCTAVE_BENCH('threads') that case alone (make bench runs it unpinned).
  % Run with the Octave folder of the build on the path (make bench does).
  if nargin < 1
    only = '';
  end
  pkg load image
  rounds = 21;
  distinct = 64;
  printf('patchmex from Octave %s: medians of %d interleaved rounds (7 for the demo''s matching)\n', ...
         OCTAVE_VERSION, rounds);
  printf('processors this process may run on: %d\n', nproc());
  if strcmp(only, 'threads')
    demo_matching(nproc());
    return;
  end

  % simscan: an 8 x 8 block in a 39 x 39 window, the best 16; 64 windows,
  % each with a block near one of its own.
  rand('seed', 1);
  wins = cell(1, distinct);
  refs = cell(1, distinct);
  for k = 1:distinct
    wins{k} = 255 * rand(39, 39);
    refs{k} = wins{k}(10:17, 20:27) + 5 * rand(8, 8);
  end
  n2 = 16;
  race('simscan 8×8 in 39×39, N2 = 16, 64 distinct windows in turn', rounds, ...
       {'simscan', @(k) simscan(refs{k}, wins{k}, n2, 0); ...
        'conv2 sum-of-squares form + sort', @(k) by_conv2(refs{k}, wins{k}, n2); ...
        'im2col + sort', @(k) by_im2col(refs{k}, wins{k}, n2)});

  % stackrank: 1000 blocks of 8 x 8, the best 16; 64 stacks.
  stacks = cell(1, distinct);
  for k = 1:distinct
    stacks{k} = 255 * rand(8, 8, 1000);
    refs{k} = stacks{k}(:, :, 1) + 5 * rand(8, 8);
  end
  race('stackrank 8×8×1000, N2 = 16, 64 distinct stacks in turn', rounds, ...
       {'stackrank', @(k) stackrank(refs{k}, stacks{k}, n2, 0); ...
        'reshape + sort', @(k) by_reshape(refs{k}, stacks{k}, n2)});
  clear stacks

  % tilestrip: every 8 x 8 block of a 256 x 256 picture.
  x = 255 * rand(256, 256);
  race('tilestrip 256×256, blocks 8×8, step 1', rounds, ...
       {'tilestrip', @(k) tilestrip(x, [8 8]); ...
        'im2col(X, [8 8], ''sliding'')', @(k) im2col(x, [8 8], 'sliding')});

  % vecshift: a group of 1024 patches of 64 elements, one value per column.
  x = rand(64, 1024);
  v = rand(1, 1024);
  race('vecshift 64×1024', rounds, ...
       {'vecshift', @(k) vecshift(x, v); ...
        'X + V(:).''', @(k) x + v(:).'});

  % tilemerge: every 8 x 8 block of a 256 x 256 picture summed back, and
  % the 5 x 5 blocks of the demo's grid (step 4) in a 512 x 512 one. Reading
  % T once (sum(T(:))) is what any merge must do: a point of reference, not
  % another way.
  for c = {[256 8 1], [512 5 4]}
    [h, b, st] = num2cell(c{1}){:};
    x = 255 * rand(h, h);
    T = tilestrip(x, [b b], [st st]);
    idx = merge_indices(size(x), [b b], [st st]);
    race(sprintf('tilemerge %d×%d, blocks %d×%d, step %d', h, h, b, b, st), rounds, ...
         {'tilemerge', @(k) tilemerge(T, [h h], [b b], [st st]), ''; ...
          'accumarray, indices made in the call', @(k) by_accumarray(T, size(x), [b b], [st st]), ''; ...
          'accumarray, indices made once', ...
          @(k) reshape(accumarray(idx(:), T(:), [numel(x) 1]), size(x)), ''; ...
          'reading T once, sum(T(:))', @(k) sum(T(:)), 'bound'});
  end

  % tileadd on the demo's shape: one grid column of 128 groups of 200
  % filtered 5 x 5 patches in a 512 x 512 image, one weight per group, sums
  % and weights; each group packed as the demo's loop does it, then one call;
  % and the calls alone.
  g = demo_column(512, 512, 5, 4, 15, 200, 256);
  [B, r, c, w] = pack_blocks(g, 5);
  [at_idx, at_val, at_w] = pack_indices(g, 5, 512);
  race('tileadd 5×5, the demo''s shape: 128 groups of 200 blocks in 512×512, packed as the demo does', ...
       rounds, ...
       {'tileadd and the demo''s packing now', @(k) demo_tileadd(g, 5, 512, 512); ...
        'accumarray and the demo''s packing before', @(k) demo_accumarray(g, 5, 512, 512)});
  race('tileadd 5×5, the calls alone: the same blocks', rounds, ...
       {'tileadd', @(k) tileadd(B, r, c, [512 512], w); ...
        'two accumarray calls', @(k) two_accumarrays(at_idx, at_val, at_w, 512 * 512)});

  % tilepick: the 5 x 5 blocks that simgroup finds for one grid column of the
  % demo (128 references, 200 matches each).
  [Y, p, step, rad, N2] = demo_image();
  gr = 0:step:rows(Y) - p;
  gc = 256 * ones(size(gr));
  [R, C] = simgroup(Y, gr, gc, p, rad, N2);
  race('tilepick 5×5: the 25 600 blocks simgroup finds for one grid column of the demo', rounds, ...
       {'tilepick', @(k) tilepick(Y, R, C, p); ...
        'Y(index array), indices made in the call', @(k) by_indexing(Y, R, C, p)});

  demo_matching(1);
end

% The demo's image: a 512 x 512 picture mirrored at its bottom and right
% edges, as the demo pads it, so that its grid of 5 x 5 blocks at step 4 ends
% at the last row and column (513 x 513, 16 384 references).
function [Y, p, step, rad, N2] = demo_image()
  p = 5;
  step = 4;
  rad = 15;
  N2 = 200;
  randn('seed', 5);
  [i, j] = ndgrid(0:511, 0:511);
  X = 128 + 60 * sin(i / 7) .* cos(j / 11) + 30 * sin((i + j) / 17) + 10 * randn(512);
  Y = X([1:512 511], [1:512 511]);
end

% The demo's matching: simgroup once for every reference against the demo's
% loop of simscan calls, each on the window it slices out, on `threads`
% threads (1 or all processors); R and C compared once.
function demo_matching(threads)
  [Y, p, step, rad, N2] = demo_image();
  [gr, gc] = ndgrid(0:step:rows(Y) - p, 0:step:columns(Y) - p);
  [R, C] = demo_group(Y, gr(:), gc(:), p, rad, N2, threads);
  [R2, C2] = demo_loop(Y, p, step, rad, N2);
  if ~isequal(R, R2) || ~isequal(C, C2)
    error('octave_bench: simgroup''s R and C differ from the loop''s');
  end
  if threads == 1
    name = 'simgroup, 1 thread';
  else
    name = sprintf('simgroup, %d threads', threads);
  end
  race(sprintf(['%s: the demo''s matching, 5×5, radius 15, N2 = 200, %d references of %d×%d ' ...
                '(R and C the same to the bit), on %d of the %d processors'], name, numel(gr), ...
               rows(Y), columns(Y), threads, nproc()), 7, ...
       {name, @(k) demo_group(Y, gr(:), gc(:), p, rad, N2, threads); ...
        'the demo''s loop (slicing, simscan)', @(k) demo_loop(Y, p, step, rad, N2)});
end

function [R, C] = demo_group(Y, r, c, p, rad, N2, threads)
  [R, C] = simgroup(Y, r, c, p, rad, N2, threads);
end

% demo/patchdenoise.m's loop up to its simscan call, keeping the matches'
% places in Y as simgroup gives them.
function [R, C] = demo_loop(Y, p, step, rad, N2)
  [Hp, Wp] = size(Y);
  refs = tilestrip(Y, [p p], [step step]);
  grid_r = 0:step:Hp - p;
  grid_c = 0:step:Wp - p;
  R = zeros(N2, numel(grid_r) * numel(grid_c));
  C = R;
  g = 0;
  for c = grid_c
    c0 = max(0, c - rad);
    c1 = min(Wp - p, c + rad);
    for ir = 1:numel(grid_r)
      g = g + 1;
      r = grid_r(ir);
      r0 = max(0, r - rad);
      r1 = min(Hp - p, r + rad);
      window = Y(r0 + 1:r1 + p, c0 + 1:c1 + p);
      ref = reshape(refs(:, g), p, p);
      [group, dr, dc] = simscan(ref, window, N2, 0);
      R(:, g) = r0 + dr(:);
      C(:, g) = c0 + dc(:);
    end
  end
end

function B = by_indexing(Y, R, C, p)
  B = reshape(Y(1 + (0:p - 1)' + (0:p - 1) * rows(Y) + reshape(R + C * rows(Y), 1, 1, [])), ...
              p, p, []);
end

% The 1-based linear index of every element of every block of the grid
% 0, step, 2 step, ... in an array of extents sz, one block a column.
function idx = merge_indices(sz, b, step)
  [i, j] = ndgrid(0:b(1) - 1, 0:b(2) - 1);
  [gi, gj] = ndgrid(0:step(1):sz(1) - b(1), 0:step(2):sz(2) - b(2));
  idx = 1 + i(:) + j(:) * sz(1) + (gi(:) + gj(:) * sz(1)).';
end

function S = by_accumarray(T, sz, b, step)
  idx = merge_indices(sz, b, step);
  S = reshape(accumarray(idx(:), T(:), [prod(sz) 1]), sz);
end

% One grid column of the demo, as its loop has it per group: the window's
% origin, the 0-based offsets of the patches in the window, their estimates
% (a patch a row) and the group's weight.
function g = demo_column(H, W, p, step, R, N2, c)
  rand('seed', 3);
  grid_r = 0:step:H - p;
  n = numel(grid_r);
  g = struct('r0', zeros(1, n), 'c0', max(0, c - R), 'dr', {cell(1, n)}, 'dc', {cell(1, n)}, ...
             'est', {cell(1, n)}, 'w', zeros(1, n));
  c1 = min(W - p, c + R);
  for ir = 1:n
    g.r0(ir) = max(0, grid_r(ir) - R);
    r1 = min(H - p, grid_r(ir) + R);
    g.dr{ir} = floor((r1 - g.r0(ir) + 1) * rand(N2, 1));
    g.dc{ir} = floor((c1 - g.c0 + 1) * rand(N2, 1));
    g.est{ir} = 255 * rand(N2, p * p);
    g.w(ir) = 0.01 + rand();
  end
end

% The demo's packing now: the patches as one stack, their places, weights.
function [blocks, at_r, at_c, at_w] = pack_blocks(g, p)
  N2 = rows(g.est{1});
  blocks = zeros(p * p, N2 * numel(g.est));
  at_r = zeros(1, N2 * numel(g.est));
  at_c = zeros(1, N2 * numel(g.est));
  at_w = zeros(1, N2 * numel(g.est));
  m = 0;
  for ir = 1:numel(g.est)
    est = g.est{ir};
    n = rows(est);
    blocks(:, m + 1:m + n) = est.';
    at_r(m + 1:m + n) = g.r0(ir) + g.dr{ir}(:);
    at_c(m + 1:m + n) = g.c0 + g.dc{ir}(:);
    at_w(m + 1:m + n) = g.w(ir);
    m = m + n;
  end
  blocks = reshape(blocks, p, p, m);
end

function [num, den] = demo_tileadd(g, p, H, W)
  [blocks, at_r, at_c, at_w] = pack_blocks(g, p);
  [num, den] = tileadd(blocks, at_r, at_c, [H W], at_w);
end

% The demo's packing before: index, value and weight arrays, a column per group.
function [at_idx, at_val, at_w] = pack_indices(g, p, H)
  k = p * p;
  N2 = rows(g.est{1});
  offs = reshape((0:p - 1)' + (0:p - 1) * H, [], 1);
  at_idx = zeros(k * N2, numel(g.est));
  at_val = zeros(k * N2, numel(g.est));
  at_w = zeros(k * N2, numel(g.est));
  for ir = 1:numel(g.est)
    est = g.est{ir};
    pos = (g.r0(ir) + g.dr{ir}(:)) + (g.c0 + g.dc{ir}(:)) * H;
    m = k * rows(est);
    at_idx(1:m, ir) = reshape(offs + pos.' + 1, [], 1);
    at_val(1:m, ir) = g.w(ir) * reshape(est.', [], 1);
    at_w(1:m, ir) = g.w(ir);
  end
end

function [num, den] = two_accumarrays(at_idx, at_val, at_w, cells)
  used = at_idx > 0;
  num = accumarray(at_idx(used), at_val(used), [cells, 1]);
  den = accumarray(at_idx(used), at_w(used), [cells, 1]);
end

function [num, den] = demo_accumarray(groups, p, H, W)
  [at_idx, at_val, at_w] = pack_indices(groups, p, H);
  [num, den] = two_accumarrays(at_idx, at_val, at_w, H * W);
end

function [blocks, r, c] = by_conv2(ref, win, n2)
  % Sum of squares of every window position: |w|^2 - 2 w.ref + |ref|^2.
  [h, w] = size(ref);
  d = conv2(win .^ 2, ones(h, w), 'valid') - 2 * conv2(win, rot90(ref, 2), 'valid') + sum(ref(:) .^ 2);
  [~, order] = sort(d(:));
  [r, c] = ind2sub(size(d), order(1:n2));
  blocks = zeros(h, w, n2);
  for k = 1:n2
    blocks(:, :, k) = win(r(k):r(k) + h - 1, c(k):c(k) + w - 1);
  end
end

function [blocks, order] = by_im2col(ref, win, n2)
  cols = im2col(win, size(ref), 'sliding');
  d = sum((cols - ref(:)) .^ 2, 1);
  [~, order] = sort(d);
  blocks = reshape(cols(:, order(1:n2)), [size(ref) n2]);
end

function out = by_reshape(ref, stack, n2)
  d = sum((reshape(stack, numel(ref), []) - ref(:)) .^ 2, 1);
  [~, order] = sort(d);
  out = stack(:, :, order(1:n2));
end

% Contenders: {name, function of the input's index 1..64 [, 'bound']}, the
% module first. A bound is a point of reference, not another way to the same
% result (a floor): it gets the module's time over its own instead of its
% time over the module's.
function race(title, rounds, contenders)
  n = rows(contenders);
  bound = false(n, 1);
  if columns(contenders) > 2
    bound = strcmp(contenders(:, 3), 'bound');
  end
  reps = zeros(n, 1);
  calls = zeros(n, 1);
  for k = 1:n
    % Calls per batch: enough for about 20 ms.
    f = contenders{k, 2};
    m = 1;
    while true
      t0 = tic;
      for q = 1:m
        f(mod(calls(k), 64) + 1);
        calls(k) = calls(k) + 1;
      end
      t = toc(t0);
      if t > 5e-3
        break;
      end
      m = 2 * m;
    end
    reps(k) = max(1, round(m * 20e-3 / t));
  end
  times = zeros(n, rounds);
  rand('state', 20261221);
  for r = 1:rounds
    for k = randperm(n)
      f = contenders{k, 2};
      t0 = tic;
      for q = 1:reps(k)
        f(mod(calls(k), 64) + 1);
        calls(k) = calls(k) + 1;
      end
      times(k, r) = toc(t0) / reps(k);
    end
  end
  t = median(times, 2);
  printf('\n| %s | µs | time ÷ %s''s |', title, contenders{1, 1});
  if any(bound)
    printf(' %s''s time ÷ this one''s |\n|---|---:|---:|---:|\n', contenders{1, 1});
  else
    printf('\n|---|---:|---:|\n');
  end
  for k = 1:n
    if bound(k)
      printf('| %s (for reference) | %.1f | | %.2f |\n', contenders{k, 1}, t(k) * 1e6, t(1) / t(k));
    else
      printf('| %s | %.1f | %.2f |%s\n', contenders{k, 1}, t(k) * 1e6, t(k) / t(1), ...
             repmat(' |', 1, any(bound)));
    end
  end
end
