function [denoised, info] = patchdenoise_bayes_reference(noisy, sigma, options)
%PATCHDENOISE_BAYES_REFERENCE  The one-pass filter exactly as patchdenoise had it
%   before method 'bayes' was one of two: the tests hold the method to it,
%   bit for bit. Do not edit.
  if nargin < 2
    error('patchdenoise: usage: denoised = patchdenoise(noisy, sigma, options)');
  end
  if nargin < 3
    options = struct();
  end
  prm = settings(options);
  if ~isnumeric(noisy) || ~isreal(noisy) || ndims(noisy) ~= 2 || any(size(noisy) < prm.patch)
    error('patchdenoise: NOISY must be a real 2-D image of at least %d x %d pixels', ...
          prm.patch, prm.patch);
  end
  if ~isnumeric(sigma) || ~isreal(sigma) || ~isscalar(sigma) || ~(sigma >= 0) || isinf(sigma)
    error('patchdenoise: SIGMA must be a finite nonnegative number');
  end
  [denoised, groups] = denoise_groups(double(noisy), double(sigma), prm);
  info = struct('options', prm, 'groups', groups);
end

function prm = settings(options)
  % The defaults, overridden by the fields of OPTIONS.
  prm = struct('patch', 5, 'step', 4, 'radius', 15, 'N2', 200, 'progress', 'none');
  if ~isstruct(options) || ~isscalar(options)
    error('patchdenoise: OPTIONS must be a struct');
  end
  known = fieldnames(prm);
  given = fieldnames(options);
  for i = 1:numel(given)
    name = given{i};
    if ~any(strcmp(name, known))
      error('patchdenoise: unknown option ''%s'' (known: %s)', name, strjoin(known.', ', '));
    end
    prm.(name) = options.(name);
  end
  least = struct('patch', 1, 'step', 1, 'radius', 0, 'N2', 1);
  for name = fieldnames(least).'
    v = prm.(name{1});
    if ~isnumeric(v) || ~isscalar(v) || ~isreal(v) || v ~= round(v) || v < least.(name{1}) || isinf(v)
      error('patchdenoise: option %s must be an integer of at least %d', name{1}, least.(name{1}));
    end
    prm.(name{1}) = double(v);
  end
  if ~any(strcmp(prm.progress, {'none', 'lines', 'live'}))
    error('patchdenoise: option progress must be ''none'', ''lines'' or ''live''');
  end
end

function Y = pad_to_grid(X, p, step)
  % Mirrors X at its bottom and right edges so that the grid of reference
  % patches ends exactly at the last row and column; an image thinner than
  % the mirror repeats its first row or column.
  [H, W] = size(X);
  eh = mod(-(H - p), step);
  ew = mod(-(W - p), step);
  Y = X(max([1:H, H - 1:-1:H - eh], 1), max([1:W, W - 1:-1:W - ew], 1));
end

function last = show_progress(done, total, elapsed, mode, last)
  % LAST is the last tenth printed in mode 'lines'.
  frac = done / total;
  if strcmp(mode, 'live')
    eta = elapsed / max(frac, eps) - elapsed;
    fprintf('\r  denoising %3d%%  %6d/%d groups  %5.1f s elapsed, %5.1f s left ', ...
            floor(100 * frac), done, total, elapsed, eta);
    if done == total
      fprintf('\n');
    end
  elseif strcmp(mode, 'lines')
    tenth = floor(10 * frac);
    if tenth > last
      fprintf('  denoising %3d%%  %6d/%d groups  %5.1f s\n', 10 * tenth, done, total, elapsed);
      last = tenth;
    end
  end
  if exist('OCTAVE_VERSION', 'builtin')
    fflush(stdout);
  end
end

function [out, total] = denoise_groups(noisy, sigma, prm)
  p = prm.patch;
  k = p * p;
  step = prm.step;
  R = prm.radius;
  N2 = prm.N2;

  Y = pad_to_grid(noisy, p, step);
  [Hp, Wp] = size(Y);

  % One column per reference patch, the grid in column-major order.
  refs = tilestrip(Y, [p p], [step step]);
  grid_r = 0:step:Hp - p;
  grid_c = 0:step:Wp - p;
  total = numel(grid_r) * numel(grid_c);

  num = zeros(Hp, Wp);
  den = zeros(Hp, Wp);
  start = tic();
  last = -1;
  g = 0;
  for c = grid_c
    % The estimates of one grid column are summed in one call: TILEADD adds
    % every weighted patch at its place, overlaps and repeats included.
    blocks = zeros(k, N2 * numel(grid_r)); % a patch a column
    at_r = zeros(1, N2 * numel(grid_r));
    at_c = zeros(1, N2 * numel(grid_r));
    at_w = zeros(1, N2 * numel(grid_r));
    m = 0;
    c0 = max(0, c - R);
    c1 = min(Wp - p, c + R);
    for ir = 1:numel(grid_r)
      g = g + 1;
      r = grid_r(ir);
      r0 = max(0, r - R);
      r1 = min(Hp - p, r + R);
      window = Y(r0 + 1:r1 + p, c0 + 1:c1 + p);
      ref = reshape(refs(:, g), p, p);

      [group, dr, dc] = simscan(ref, window, N2, 0);
      n = size(group, 3);
      P = reshape(group, k, n).'; % one patch a row

      mu = sum(P, 1) / n; % as mean(P, 1) computes it, without its argument checks
      Pc = vecshift(P, -mu);
      C = (Pc.' * Pc) / n;
      [U, L] = eig((C + C.') / 2);
      l = diag(L);
      gain = max(l - sigma ^ 2, 0) ./ max(l, realmin);
      est = vecshift(Pc * (U * (gain .* U.')), mu);

      % Noise left per pixel: the filtered part plus the mean's share.
      w = 1 / (sum(gain .^ 2) / k + 1 / n);

      % simscan's offsets are 0-based in the window, as tileadd takes them.
      blocks(:, m + 1:m + n) = est.';
      at_r(m + 1:m + n) = r0 + dr(:);
      at_c(m + 1:m + n) = c0 + dc(:);
      at_w(m + 1:m + n) = w;
      m = m + n;
    end
    if m < numel(at_w)
      blocks = blocks(:, 1:m);
      at_r = at_r(1:m);
      at_c = at_c(1:m);
      at_w = at_w(1:m);
    end
    [s, cover] = tileadd(reshape(blocks, p, p, m), at_r, at_c, [Hp Wp], at_w);
    num = num + s;
    den = den + cover;
    last = show_progress(g, total, toc(start), prm.progress, last);
  end

  out = Y;
  covered = den > 0;
  out(covered) = num(covered) ./ den(covered);
  out = out(1:size(noisy, 1), 1:size(noisy, 2));
end
