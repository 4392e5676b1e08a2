function octave_bench()
  % OCTAVE_BENCH times each module, called from Octave, against what an
  % Octave user writes instead, in interleaved rounds: each round runs one
  % batch of every contender of a case, in a new seeded order each round
  % (so that no contender always follows the same one); a contender's time is
  % its median. Run with the Octave folder of
  % the build on the path (make bench does).
  pkg load image
  rounds = 21;
  printf('patchmex from Octave %s: medians of %d interleaved rounds\n', OCTAVE_VERSION, rounds);

  % simscan: an 8 x 8 block in a 39 x 39 window, the best 16.
  rand('seed', 1);
  win = 255 * rand(39, 39);
  ref = win(10:17, 20:27) + 5 * rand(8, 8);
  n2 = 16;
  race('simscan 8×8 in 39×39, N2 = 16', rounds, ...
       {'simscan', @() simscan(ref, win, n2, 0); ...
        'conv2 sum-of-squares form + sort', @() by_conv2(ref, win, n2); ...
        'im2col + sort', @() by_im2col(ref, win, n2)});

  % stackrank: 1000 blocks of 8 x 8, the best 16.
  stack = 255 * rand(8, 8, 1000);
  ref = stack(:, :, 1) + 5 * rand(8, 8);
  race('stackrank 8×8×1000, N2 = 16', rounds, ...
       {'stackrank', @() stackrank(ref, stack, n2, 0); ...
        'reshape + sort', @() by_reshape(ref, stack, n2)});

  % tilestrip: every 8 x 8 block of a 256 x 256 picture.
  x = 255 * rand(256, 256);
  race('tilestrip 256×256, blocks 8×8, step 1', rounds, ...
       {'tilestrip', @() tilestrip(x, [8 8]); ...
        'im2col(X, [8 8], ''sliding'')', @() im2col(x, [8 8], 'sliding')});

  % vecshift: a group of 1024 patches of 64 elements, one value per column.
  x = rand(64, 1024);
  v = rand(1, 1024);
  race('vecshift 64×1024', rounds, ...
       {'vecshift', @() vecshift(x, v); ...
        'X + V(:).''', @() x + v(:).'});

  % tilemerge: every 8 x 8 block of a 256 x 256 picture summed back, and
  % the 5 x 5 blocks of the demo's grid (step 4) in a 512 x 512 one. Reading
  % T once (sum(T(:))) is the memory's floor for any merge.
  for c = {[256 8 1], [512 5 4]}
    [h, b, st] = num2cell(c{1}){:};
    x = 255 * rand(h, h);
    T = tilestrip(x, [b b], [st st]);
    idx = merge_indices(size(x), [b b], [st st]);
    race(sprintf('tilemerge %d×%d, blocks %d×%d, step %d', h, h, b, b, st), rounds, ...
         {'tilemerge', @() tilemerge(T, [h h], [b b], [st st]); ...
          'accumarray, indices made in the call', @() by_accumarray(T, size(x), [b b], [st st]); ...
          'accumarray, indices made once', ...
          @() reshape(accumarray(idx(:), T(:), [numel(x) 1]), size(x)); ...
          'reading T once: sum(T(:))', @() sum(T(:))});
  end

  % tileadd on the demo's shape: one grid column of 128 groups of 200
  % filtered 5 x 5 patches in a 512 x 512 image, one weight per group, sums
  % and weights; each group packed as the demo's loop does it, then one call.
  g = demo_column(512, 512, 5, 4, 15, 200, 256);
  [B, r, c, w] = pack_blocks(g, 5);
  [at_idx, at_val, at_w] = pack_indices(g, 5, 512);
  race('tileadd 5×5, the demo''s shape: 128 groups of 200 blocks in 512×512', rounds, ...
       {'tileadd, the demo''s code now', @() demo_tileadd(g, 5, 512, 512); ...
        'accumarray, the demo''s code before', @() demo_accumarray(g, 5, 512, 512); ...
        'tileadd call alone', @() tileadd(B, r, c, [512 512], w); ...
        'accumarray calls alone', @() two_accumarrays(at_idx, at_val, at_w, 512 * 512)});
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

function race(title, rounds, contenders)
  n = rows(contenders);
  reps = zeros(n, 1);
  for k = 1:n
    % Calls per batch: enough for about 20 ms.
    f = contenders{k, 2};
    m = 1;
    while true
      t0 = tic;
      for q = 1:m
        f();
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
        f();
      end
      times(k, r) = toc(t0) / reps(k);
    end
  end
  t = median(times, 2);
  printf('\n| %s | µs | time ÷ %s''s |\n|---|---:|---:|\n', title, contenders{1, 1});
  for k = 1:n
    printf('| %s | %.1f | %.2f |\n', contenders{k, 1}, t(k) * 1e6, t(k) / t(1));
  end
end
