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
