function [denoised, basic] = patchdenoise_transform_reference(noisy, sigma, prm)
%PATCHDENOISE_TRANSFORM_REFERENCE  The two-stage filter written as its help
%   describes it, one reference at a time, in loops: SIMSCAN on the window
%   cut out of the image, distances summed here, each block's 2-D transform
%   as A * B * A', the Haar transform along a group by pairwise sums and
%   differences, every sum into the image by indexing. PRM holds every
%   setting of method 'transform' as patchdenoise's INFO.options gives it
%   (two values per per-stage setting); basis 'dct' or 'haar'. Double
%   precision; every window must hold at least N2 positions.
  X = noisy / sigma;
  basic = one_stage(1, X, X, [], prm);
  denoised = one_stage(2, X, basic, basic, prm) * sigma;
  basic = basic * sigma;
end

function estimate = one_stage(stage, X, match, pilot, prm)
  p = prm.patch(stage);
  if stage == 1
    A = basis_1d(prm.basis, p);
  else
    A = basis_1d('dct', p);
  end
  K = kaiser_2d(p, prm.window(stage));
  [H, W] = size(X);
  rows = unique([0:prm.step(stage):H - p, H - p]);
  cols = unique([0:prm.step(stage):W - p, W - p]);
  rad = prm.radius(stage);
  num = zeros(H, W);
  den = zeros(H, W);
  for c = cols
    for r = rows
      r0 = max(r - rad, 0);
      r1 = min(r + rad, H - p);
      c0 = max(c - rad, 0);
      c1 = min(c + rad, W - p);
      ref = match(r + 1:r + p, c + 1:c + p);
      [~, ir, ic] = simscan(ref, match(r0 + 1:r1 + p, c0 + 1:c1 + p), prm.N2(stage), 0);
      at_r = r0 + ir(:);
      at_c = c0 + ic(:);
      % The reference first, before blocks equal to it.
      self = find(at_r == r & at_c == c, 1);
      if isempty(self)
        self = 1;
      end
      at_r(self) = at_r(1);
      at_c(self) = at_c(1);
      at_r(1) = r;
      at_c(1) = c;
      % The leading run of matches within the limit, cut to a power of 2.
      n = 0;
      while n < numel(at_r) && distance(ref, match, at_r(n + 1), at_c(n + 1)) <= prm.distance(stage)
        n = n + 1;
      end
      s = 2 ^ floor(log2(max(n, 1)));
      Zn = spectra(X, at_r(1:s), at_c(1:s), A);
      if stage == 1
        keep = abs(Zn) > prm.threshold;
        w = 1 / max(nnz(keep), 1);
        Zn(~keep) = 0;
      else
        Zb = spectra(pilot, at_r(1:s), at_c(1:s), A);
        gain = Zb .^ 2 ./ (Zb .^ 2 + 1);
        w = 1 / max(sum(gain(:) .^ 2), 1);
        Zn = gain .* Zn;
      end
      E = blocks(Zn, A);
      for j = 1:s
        ii = at_r(j) + 1:at_r(j) + p;
        jj = at_c(j) + 1:at_c(j) + p;
        num(ii, jj) = num(ii, jj) + w * K .* E(:, :, j);
        den(ii, jj) = den(ii, jj) + w * K;
      end
    end
  end
  % Pixels no block covers keep the stage's input.
  estimate = X;
  if stage == 2
    estimate = pilot;
  end
  estimate(den > 0) = num(den > 0) ./ den(den > 0);
end

function d = distance(ref, X, r, c)
  % Mean squared difference, block rows outer, rounded to single.
  p = size(ref, 1);
  d = 0;
  for i = 1:p
    for j = 1:p
      d = d + (X(r + i, c + j) - ref(i, j)) ^ 2;
    end
  end
  d = double(single(d / p ^ 2));
end

function Z = spectra(X, at_r, at_c, A)
  % Each block's 2-D transform, then the Haar transform along the group.
  p = size(A, 1);
  s = numel(at_r);
  Z = zeros(p, p, s);
  for j = 1:s
    Z(:, :, j) = A * X(at_r(j) + 1:at_r(j) + p, at_c(j) + 1:at_c(j) + p) * A.';
  end
  for a = 1:p
    for b = 1:p
      Z(a, b, :) = haar_forward(squeeze(Z(a, b, :)));
    end
  end
end

function E = blocks(Z, A)
  [p, ~, s] = size(Z);
  for a = 1:p
    for b = 1:p
      Z(a, b, :) = haar_inverse(squeeze(Z(a, b, :)));
    end
  end
  E = zeros(p, p, s);
  for j = 1:s
    E(:, :, j) = A \ Z(:, :, j) / A.';
  end
end

function y = haar_forward(x)
  % Orthonormal Haar: sums and differences of pairs, again on the sums.
  y = x(:);
  n = numel(y);
  while n > 1
    a = y(1:2:n);
    b = y(2:2:n);
    y(1:n) = [a + b; a - b] / sqrt(2);
    n = n / 2;
  end
end

function x = haar_inverse(y)
  x = y(:);
  n = 1;
  while n < numel(x)
    sums = x(1:n);
    diffs = x(n + 1:2 * n);
    x(1:2:2 * n) = (sums + diffs) / sqrt(2);
    x(2:2:2 * n) = (sums - diffs) / sqrt(2);
    n = 2 * n;
  end
end

function A = basis_1d(name, p)
  % One frequency (or Haar function) a row, orthonormal.
  if strcmp(name, 'dct')
    A = zeros(p);
    for f = 0:p - 1
      for x = 0:p - 1
        A(f + 1, x + 1) = sqrt((1 + (f > 0)) / p) * cos(pi * (2 * x + 1) * f / (2 * p));
      end
    end
  else
    A = zeros(p);
    for x = 1:p
      e = zeros(p, 1);
      e(x) = 1;
      A(:, x) = haar_forward(e);
    end
  end
end

function K = kaiser_2d(p, beta)
  if p == 1
    K = 1;
    return;
  end
  t = (0:p - 1) * 2 / (p - 1) - 1;
  v = besseli(0, beta * sqrt(1 - t .^ 2)) / besseli(0, beta);
  K = v(:) * v;
end
