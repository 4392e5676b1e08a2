function [denoised, info] = patchdenoise(noisy, sigma, options)
%PATCHDENOISE  Remove Gaussian noise from an image with groups of similar patches
%   DENOISED = PATCHDENOISE(NOISY, SIGMA) estimates the clean image behind
%   the 2-D image NOISY, corrupted by Gaussian noise of standard deviation
%   SIGMA (on NOISY's own scale, e.g. 25 for an image on 0-255). DENOISED is
%   a double image of NOISY's size; it is not clipped to any range.
%
%   DENOISED = PATCHDENOISE(NOISY, SIGMA, OPTIONS) takes its settings from
%   the fields of the struct OPTIONS; a field left out keeps its default.
%   OPTIONS.method chooses the filter: 'transform' (the default), a
%   two-stage filter in transform domains, or 'bayes', the one-pass filter
%   of earlier releases, whose output is unchanged. Each has its settings.
%
%   method = 'transform'. Settings with one value for both stages, or two
%   [stage 1, stage 2]:
%     patch      side of the square patches, in pixels             [8 8]
%     step       step of the grid of reference patches             [3 4]
%     radius     the search window reaches this far around a
%                reference patch, in pixels                        [24 16]
%     N2         most patches in a group; sizes are powers of 2    [16 16]
%     distance   a patch joins a group only when its mean squared
%                difference from the reference is at most this
%                multiple of SIGMA^2, 0 to Inf (Inf: no limit)     [Inf Inf]
%     window     beta of the Kaiser window on the patches, 0 to 50
%                (0: flat)                                         [2 2]
%   Settings with one value:
%     threshold  stage 1 keeps the coefficients above this
%                multiple of SIGMA, 0 or more                      2.55
%     basis      stage 1's 2-D transform: 'bior1.5', 'dct' or
%                'haar' (the first and last need a stage-1 patch
%                side that is a power of 2); stage 2 uses 'dct'    'bior1.5'
%     precision  of the transforms: 'single' (half the memory
%                traffic) or 'double'                              'single'
%     chunk      reference patches matched and filtered at once,
%                1 or more: it bounds the memory                   1024
%     threads    SIMGROUP's threads, 1 or more          PATCHMEX_THREADS when
%                                                      set, else one per processor
%     progress   'none', 'lines' (a line every 10% of each stage,
%                with the peak resident size) or 'live' (one line
%                updated in place)                                 'none'
%
%   method = 'bayes':
%     patch      side of the square patches, in pixels             5
%     step       step of the grid of reference patches             4
%     radius     the search window reaches this far around a
%                reference patch, in pixels                        15
%     N2         patches in a group, the most similar first        200
%     progress   'none', 'lines' or 'live'                         'none'
%
%   [DENOISED, INFO] = PATCHDENOISE(...) also returns INFO.options, every
%   setting used; INFO.groups, the number of groups filtered (of both
%   stages); INFO.stages, one element per stage with its name, groups and
%   seconds; INFO.threads, the most threads SIMGROUP ran on (1 for 'bayes':
%   SIMSCAN runs on the calling thread); INFO.basic, the stage-1 estimate
%   ([] for 'bayes'); INFO.peak, the process's peak resident size in bytes
%   (Linux; NaN elsewhere).
%
%   The transform method, in both stages, for each chunk of reference
%   patches taken on a grid that ends at the last row and column:
%     - SIMGROUP finds each reference's N2 most similar patches in the
%       window around it, with their distances (stage 1 on NOISY, stage 2
%       on the stage-1 estimate), the reference first (before blocks equal
%       to it); a group keeps the leading run of them within the distance
%       limit, cut to a power of 2, the lengths the 1-D Haar transform
%       along a group takes; the groups of one size are filtered together;
%     - TILEPICK takes their patches as one stack (stage 2: the same
%       positions from NOISY and from the estimate); one matrix product
%       gives every patch's separable 2-D transform, another the
%       orthonormal Haar transform along every group;
%     - stage 1 keeps the coefficients above threshold * SIGMA and weighs
%       a group by 1 / max(coefficients kept, 1); stage 2 multiplies
%       NOISY's coefficients by the Wiener gains E^2 / (E^2 + SIGMA^2) of
%       the estimate's coefficients E and weighs a group by
%       1 / max(sum of the squared gains, 1);
%     - the inverse products give every patch's estimate, times the Kaiser
%       window; TILEADD adds them at their places with their groups'
%       weights, and the sums are divided by the summed windowed weights.
%       A pixel no patch covers (a step larger than the patch) keeps the
%       stage's input: NOISY, then the stage-1 estimate.
%   The filter works in units of SIGMA. SIGMA = 0, or a SIGMA below 2^-52
%   of NOISY's largest magnitude, returns NOISY (as double) unchanged; where
%   NOISY / SIGMA exceeds 2^20 in magnitude the transforms run in double.
%   The result is the same for every number of SIMGROUP threads; it depends
%   on the BLAS's thread count only through the rounding of the matrix
%   products (see the README).
%
%   The bayes method:
%     - TILESTRIP cuts the reference patches on a grid out of NOISY, mirrored
%       at its bottom and right edges so that the grid ends at the last row
%       and column;
%     - SIMSCAN finds the N2 patches most like each of them in the window
%       around it;
%     - VECSHIFT removes the group's mean patch; the group's covariance C
%       gives the Wiener filter (C - SIGMA^2 I) C^-1, applied to every patch
%       of the group; VECSHIFT puts the mean back;
%     - TILEADD adds every estimate at its own place, weighted by the
%       inverse of the noise its group keeps, and the weighted sums are
%       normalised by the summed weights. A pixel that no group covers keeps
%       its noisy value.
%   There is nothing random in either method.
%
%   Errors: NOISY must be a real 2-D image at least as large as the (larger)
%   patch, without NaN or Inf; SIGMA a finite nonnegative number. An unknown
%   option is named with the list of the known ones, a value out of range
%   with its range, and a setting of the other method as such.
%
%   SIMGROUP, SIMSCAN, TILEADD, TILEPICK, TILESTRIP and VECSHIFT must be on
%   the path: in Octave the octave folder of a build or an install, e.g.
%     addpath(fullfile(pwd, 'build', 'octave'))
%
%   Example (Octave, at the top of the source tree, after make demo):
%     addpath(fullfile(pwd, 'build', 'octave'));
%     addpath(fullfile(pwd, 'demo'));
%     clean = double(imread('build/demo/cache/camera.png'));
%     randn('state', 2024);
%     noisy = clean + 25 * randn(size(clean));
%     [denoised, info] = patchdenoise(noisy, 25, struct('progress', 'lines'));
%     psnr = @(x) 10 * log10(255^2 / mean((min(max(x(:), 0), 255) - clean(:)).^2));
%     [psnr(info.basic), psnr(denoised)]
%     old = patchdenoise(noisy, 25, struct('method', 'bayes'));   % 29.51 dB
%
%   See also SIMGROUP, TILEPICK, TILEADD, SIMSCAN, TILESTRIP, VECSHIFT.

  if nargin < 2
    error('patchdenoise: usage: denoised = patchdenoise(noisy, sigma, options)');
  end
  if nargin < 3
    options = struct();
  end
  prm = settings(options);
  least = max(prm.patch);
  if ~isnumeric(noisy) || ~isreal(noisy) || ndims(noisy) ~= 2 || any(size(noisy) < least)
    error('patchdenoise: NOISY must be a real 2-D image of at least %d x %d pixels', ...
          least, least);
  end
  bad = find(~isfinite(noisy), 1);
  if ~isempty(bad)
    error('patchdenoise: NOISY must hold no NaN or Inf (pixel %d is %g)', bad, noisy(bad));
  end
  if ~isnumeric(sigma) || ~isreal(sigma) || ~isscalar(sigma) || ~(sigma >= 0) || isinf(sigma)
    error('patchdenoise: SIGMA must be a finite nonnegative number');
  end
  if strcmp(prm.method, 'bayes')
    start = tic();
    [denoised, groups] = denoise_groups(double(noisy), double(sigma), prm);
    stages = struct('name', 'Bayes', 'groups', groups, 'seconds', toc(start));
    info = struct('options', prm, 'groups', groups, 'stages', stages, 'threads', 1, ...
                  'basic', [], 'peak', peak_resident());
    return;
  end
  noisy = double(noisy);
  sigma = double(sigma);
  names = {'hard thresholding', 'Wiener'};
  stages = struct('name', names, 'groups', {0, 0}, 'seconds', {0, 0});
  threads = 0;
  % The filter works in units of SIGMA. A noise below the pixels' own
  % precision (2^-52 of the largest) leaves nothing to remove.
  X = noisy / sigma;
  largest = max(abs(X(:)));
  if sigma == 0 || ~(largest <= 2 ^ 52)
    denoised = noisy;
    basic = noisy;
  else
    % Single precision halves the memory the transforms stream through;
    % its rounding stays below 2^-4 of SIGMA while |X| <= 2^20.
    precision = prm.precision;
    if largest > 2 ^ 20
      precision = 'double';
    end
    start = tic();
    [basic, stages(1).groups, threads] = transform_stage(1, X, [], prm, precision);
    stages(1).seconds = toc(start);
    start = tic();
    [denoised, stages(2).groups, used] = transform_stage(2, X, basic, prm, precision);
    stages(2).seconds = toc(start);
    threads = max(threads, used);
    denoised = denoised * sigma;
    basic = basic * sigma;
  end
  info = struct('options', prm, 'groups', stages(1).groups + stages(2).groups, ...
                'stages', stages, 'threads', threads, 'basic', basic, 'peak', peak_resident());
end

function prm = settings(options)
  % The method's defaults, overridden by the fields of OPTIONS.
  if ~isstruct(options) || ~isscalar(options)
    error('patchdenoise: OPTIONS must be a struct');
  end
  transform = struct('method', 'transform', 'patch', [8 8], 'step', [3 4], ...
                     'radius', [24 16], 'N2', [16 16], 'distance', [Inf Inf], ...
                     'window', [2 2], 'threshold', 2.55, 'basis', 'bior1.5', ...
                     'precision', 'single', 'chunk', 1024, 'threads', default_threads(), ...
                     'progress', 'none');
  bayes = struct('method', 'bayes', 'patch', 5, 'step', 4, 'radius', 15, 'N2', 200, ...
                 'progress', 'none');
  known = fieldnames(transform);
  given = fieldnames(options);
  for i = 1:numel(given)
    if ~any(strcmp(given{i}, known))
      error('patchdenoise: unknown option ''%s'' (known: %s)', given{i}, strjoin(known.', ', '));
    end
  end
  method = 'transform';
  if isfield(options, 'method')
    method = options.method;
    if ~ischar(method) || ~any(strcmp(method, {'transform', 'bayes'}))
      error('patchdenoise: option method must be ''transform'' or ''bayes''');
    end
  end
  if strcmp(method, 'bayes')
    prm = bayes;
  else
    prm = transform;
  end
  for i = 1:numel(given)
    name = given{i};
    if ~isfield(prm, name)
      error('patchdenoise: option %s is a setting of method ''transform'' only', name);
    end
    prm.(name) = options.(name);
  end
  if ~ischar(prm.progress) || ~any(strcmp(prm.progress, {'none', 'lines', 'live'}))
    error('patchdenoise: option progress must be ''none'', ''lines'' or ''live''');
  end
  if strcmp(method, 'bayes')
    % The checks and messages this method has always had.
    least = struct('patch', 1, 'step', 1, 'radius', 0, 'N2', 1);
    for name = fieldnames(least).'
      v = prm.(name{1});
      if ~isnumeric(v) || ~isscalar(v) || ~isreal(v) || v ~= round(v) || v < least.(name{1}) || isinf(v)
        error('patchdenoise: option %s must be an integer of at least %d', name{1}, least.(name{1}));
      end
      prm.(name{1}) = double(v);
    end
    return;
  end
  % Each per-stage setting as [stage 1, stage 2].
  wholes = struct('patch', 1, 'step', 1, 'radius', 0, 'N2', 1);
  for name = fieldnames(wholes).'
    v = prm.(name{1});
    if ~isnumeric(v) || ~isreal(v) || ~any(numel(v) == [1 2]) || any(v ~= round(v)) ...
       || any(v < wholes.(name{1})) || any(isinf(v))
      error('patchdenoise: option %s must be one or two (stage 1, stage 2) integers of at least %d', ...
            name{1}, wholes.(name{1}));
    end
    prm.(name{1}) = double(v(:).' .* [1 1]);
  end
  v = prm.distance;
  if ~isnumeric(v) || ~isreal(v) || ~any(numel(v) == [1 2]) || any(~(v >= 0))
    error('patchdenoise: option distance must be one or two (stage 1, stage 2) numbers from 0 to Inf');
  end
  prm.distance = double(v(:).' .* [1 1]);
  v = prm.window;
  % Beyond 50 the window's edges vanish against its centre.
  if ~isnumeric(v) || ~isreal(v) || ~any(numel(v) == [1 2]) || any(~(v >= 0 & v <= 50))
    error('patchdenoise: option window must be one or two (stage 1, stage 2) numbers from 0 to 50');
  end
  prm.window = double(v(:).' .* [1 1]);
  v = prm.threshold;
  if ~isnumeric(v) || ~isreal(v) || ~isscalar(v) || ~(v >= 0) || isinf(v)
    error('patchdenoise: option threshold must be a finite number of at least 0');
  end
  prm.threshold = double(v);
  if ~ischar(prm.basis) || ~any(strcmp(prm.basis, {'bior1.5', 'dct', 'haar'}))
    error('patchdenoise: option basis must be ''bior1.5'', ''dct'' or ''haar''');
  end
  if ~strcmp(prm.basis, 'dct') && bitand(prm.patch(1), prm.patch(1) - 1) ~= 0
    error('patchdenoise: option basis ''%s'' needs a stage-1 patch side that is a power of 2', ...
          prm.basis);
  end
  if ~ischar(prm.precision) || ~any(strcmp(prm.precision, {'single', 'double'}))
    error('patchdenoise: option precision must be ''single'' or ''double''');
  end
  for name = {'chunk', 'threads'}
    v = prm.(name{1});
    if ~isnumeric(v) || ~isreal(v) || ~isscalar(v) || v ~= round(v) || ~(v >= 1) || isinf(v)
      error('patchdenoise: option %s must be an integer of at least 1', name{1});
    end
    prm.(name{1}) = double(v);
  end
end

function n = default_threads()
  % simgroup's own rule: PATCHMEX_THREADS when a whole number of at least 1.
  n = str2double(getenv('PATCHMEX_THREADS'));
  if ~(n >= 1 && n == round(n) && ~isinf(n))
    if exist('OCTAVE_VERSION', 'builtin')
      n = nproc('current'); % OMP_NUM_THREADS is the BLAS's, not ours
    else
      n = maxNumCompThreads();
    end
  end
end

function bytes = peak_resident()
  % VmHWM of /proc/self/status: Linux only.
  bytes = NaN;
  [fid, ~] = fopen('/proc/self/status', 'r');
  if fid < 0
    return;
  end
  text = fread(fid, Inf, 'char=>char').';
  fclose(fid);
  kb = regexp(text, 'VmHWM:\s*(\d+)\s*kB', 'tokens', 'once');
  if ~isempty(kb)
    bytes = 1024 * str2double(kb{1});
  end
end

function at = grid_axis(extent, p, step)
  % Reference positions along one axis, 0-based; the last one ends at the
  % last pixel so that every pixel is covered.
  at = 0:step:extent - p;
  if at(end) ~= extent - p
    at(end + 1) = extent - p;
  end
end

function D = dct_matrix(n)
  % Orthonormal DCT-II, one frequency a row.
  [f, x] = ndgrid(0:n - 1, 0:n - 1);
  D = sqrt(2 / n) * cos(pi * (2 * x + 1) .* f / (2 * n));
  D(1, :) = sqrt(1 / n);
end

function A = haar_matrix(n)
  % Orthonormal Haar transform of a power-of-2 length, one function a row.
  A = 1;
  while size(A, 1) < n
    m = size(A, 1);
    A = [kron(A, [1 1]); kron(eye(m), [1 -1])] / sqrt(2);
  end
end

function A = bior15_matrix(n)
  % The biorthogonal 1.5 wavelet (analysis side), all levels, periodic at
  % the ends; rows scaled to unit norm so that white noise keeps its
  % variance in every coefficient.
  low = [3 -3 -22 22 128 128 22 -22 -3 3] / (128 * sqrt(2));
  A = eye(n);
  len = n;
  while len > 1
    half = len / 2;
    step = zeros(len);
    for m = 0:half - 1
      for t = 0:numel(low) - 1
        j = mod(2 * m + t - 4, len) + 1;
        step(m + 1, j) = step(m + 1, j) + low(t + 1);
      end
      step(half + m + 1, 2 * m + [1 2]) = [-1 1] / sqrt(2);
    end
    A(1:len, :) = step * A(1:len, :);
    len = half;
  end
  A = A ./ sqrt(sum(A .^ 2, 2));
end

function w = kaiser_window(n, beta)
  % Kaiser window of n points, as an n x n patch of weights.
  if n == 1
    v = 1;
  else
    v = besseli(0, beta * sqrt(1 - ((0:n - 1) * 2 / (n - 1) - 1) .^ 2)) / besseli(0, beta);
  end
  w = v(:) * v(:).';
end

function [T, Ti] = block_transform(name, p)
  % The 2-D transform of a patch as one matrix on its column-major vector,
  % and its inverse.
  switch name
    case 'dct'
      A = dct_matrix(p);
    case 'haar'
      A = haar_matrix(p);
    otherwise
      A = bior15_matrix(p);
  end
  T = kron(A, A);
  if strcmp(name, 'bior1.5')
    Ai = inv(A);
    Ti = kron(Ai, Ai);
  else
    Ti = T.';
  end
end

function [estimate, total, threads] = transform_stage(stage, X, basic, prm, precision)
  % One stage over every reference of the grid, one chunk of references at
  % a time: a chunk's groups bound the memory, only the image's sums are
  % whole. X and BASIC are in units of sigma.
  p = prm.patch(stage);
  k = p * p;
  N2 = prm.N2(stage);
  [H, W] = size(X);
  if stage == 1
    [T, Ti] = block_transform(prm.basis, p);
    match = X;
    label = 'stage 1';
  else
    [T, Ti] = block_transform('dct', p);
    match = basic;
    label = 'stage 2';
  end
  win = kaiser_window(p, prm.window(stage));
  Ti = cast(win(:) .* Ti, precision); % the window applied with the inverse
  T = cast(T, precision);
  along = arrayfun(@(n) cast(haar_matrix(n), precision), 2 .^ (0:floor(log2(N2))), ...
                   'UniformOutput', false);
  limit = prm.distance(stage);
  thr = cast(prm.threshold, precision);
  [gr, gc] = ndgrid(grid_axis(H, p, prm.step(stage)), grid_axis(W, p, prm.step(stage)));
  total = numel(gr);

  num = zeros(H, W);
  mass = zeros(H - p + 1, W - p + 1); % summed weights per block position
  threads = 0;
  start = tic();
  last = -1;
  for first = 1:prm.chunk:total
    refs = first:min(first + prm.chunk - 1, total);
    used = min([prm.threads, numel(refs), 256]);
    threads = max(threads, used);
    if isinf(limit)
      [R, C] = simgroup(match, gr(refs), gc(refs), p, prm.radius(stage), N2, used);
      n = size(R, 1) * ones(1, numel(refs));
    else
      [R, C, D] = simgroup(match, gr(refs), gc(refs), p, prm.radius(stage), N2, used);
      % Matches come best first: the members within the limit are a
      % leading run.
      n = sum(D <= limit, 1);
    end
    [R, C] = reference_first(R, C, gr(refs), gc(refs));
    % Cut to a power of 2 for the Haar transform along the group.
    n = 2 .^ floor(log2(max(n, 1)));
    % The chunk's sums on the rectangle its matches cover.
    r0 = min(R(:));
    c0 = min(C(:));
    S = zeros(max(R(:)) - r0 + p, max(C(:)) - c0 + p);
    M = zeros(size(S) - p + 1);
    for s = unique(n)
      % Member-major order (every group's first member, then every
      % second...): the transform along the groups is then one product.
      sel = n == s;
      r = R(1:s, sel).';
      c = C(1:s, sel).';
      G = along{log2(s) + 1};
      Z = T * reshape(cast(tilepick(X, r, c, p), precision), k, []);
      if stage == 1
        [Z, w] = hard_threshold(Z, G, thr);
      else
        [Z, w] = wiener(Z, T * reshape(cast(tilepick(basic, r, c, p), precision), k, []), G);
      end
      w = repmat(double(w(:)), s, 1);
      r = r - r0;
      c = c - c0;
      S = S + tileadd(reshape(double(Ti * Z), p, p, []), r, c, size(S), w);
      M = M + tileadd(reshape(w, 1, 1, []), r, c, size(M));
    end
    rows = r0 + 1:r0 + size(S, 1);
    cols = c0 + 1:c0 + size(S, 2);
    num(rows, cols) = num(rows, cols) + S;
    rows = rows(1:size(M, 1));
    cols = cols(1:size(M, 2));
    mass(rows, cols) = mass(rows, cols) + M;
    last = show_progress(label, refs(end), total, toc(start), prm.progress, last, true);
  end
  % A grid step beyond the patch leaves pixels that no block covers: they
  % keep the stage's input.
  den = conv2(mass, win);
  if stage == 1
    estimate = X;
  else
    estimate = basic;
  end
  covered = den > 0;
  estimate(covered) = num(covered) ./ den(covered);
end

function [R, C] = reference_first(R, C, r, c)
  % Blocks equal to the reference (distance 0) may come before it: put the
  % reference first, in the place of such a block, so that every group
  % covers its reference and every pixel is covered. The distances stay.
  r = r(:).';
  c = c(:).';
  self = R == r & C == c;
  moved = find(~self(1, :));
  if isempty(moved)
    return;
  end
  [found, at] = max(self(:, moved), [], 1);
  swap = sub2ind(size(R), at(found), moved(found));
  R(swap) = R(1, moved(found));
  C(swap) = C(1, moved(found));
  R(1, moved) = r(moved);
  C(1, moved) = c(moved);
end

function [E, w] = hard_threshold(Z, G, thr)
  % Z: the 2-D spectra of the members of groups of one size, member-major,
  % one a column. E: their estimated spectra; w: a weight per group.
  k = size(Z, 1);
  s = size(G, 1);
  Z = reshape(Z, [], s);
  if s > 1
    Z = Z * G.';
  end
  % The mask in Z's class: Octave 7 multiplies and sums logical arrays 3
  % to 6 times slower. Counts up to 2^24 stay exact in single.
  keep = cast(abs(Z) > thr, class(Z));
  kept = double(sum(reshape(sum(keep, 2), k, []), 1));
  Z = Z .* keep;
  if s > 1
    Z = Z * G;
  end
  E = reshape(Z, k, []);
  w = 1 ./ max(kept, 1);
end

function [E, w] = wiener(Zn, Zb, G)
  % Noisy spectra shrunk by the gains the basic estimate's spectra give
  % (noise variance 1: the spectra are in units of sigma).
  k = size(Zn, 1);
  s = size(G, 1);
  Zn = reshape(Zn, [], s);
  Zb = reshape(Zb, [], s);
  if s > 1
    Zn = Zn * G.';
    Zb = Zb * G.';
  end
  P = Zb .^ 2;
  gain = P ./ (P + 1);
  w = 1 ./ max(sum(reshape(sum(gain .^ 2, 2), k, []), 1), 1);
  Zn = Zn .* gain;
  if s > 1
    Zn = Zn * G;
  end
  E = reshape(Zn, k, []);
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

function last = show_progress(label, done, total, elapsed, mode, last, memory)
  % LAST is the last tenth printed in mode 'lines'.
  frac = done / total;
  peak = '';
  if memory
    bytes = peak_resident();
    if ~isnan(bytes)
      peak = sprintf('  peak %4.0f MB', bytes / 2 ^ 20);
    end
  end
  if strcmp(mode, 'live')
    eta = elapsed / max(frac, eps) - elapsed;
    fprintf('\r  %s %3d%%  %6d/%d groups  %5.1f s elapsed, %5.1f s left%s ', ...
            label, floor(100 * frac), done, total, elapsed, eta, peak);
    if done == total
      fprintf('\n');
    end
  elseif strcmp(mode, 'lines')
    tenth = floor(10 * frac);
    if tenth > last
      fprintf('  %s %3d%%  %6d/%d groups  %5.1f s%s\n', label, 10 * tenth, done, total, elapsed, peak);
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
    last = show_progress('denoising', g, total, toc(start), prm.progress, last, false);
  end

  out = Y;
  covered = den > 0;
  out(covered) = num(covered) ./ den(covered);
  out = out(1:size(noisy, 1), 1:size(noisy, 2));
end
