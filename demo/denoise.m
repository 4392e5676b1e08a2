% DENOISE  Patch-based denoising with simscan, tilestrip and vecshift.
%
%   octave-cli --norc --no-history --quiet --path BUILD/octave demo/denoise.m IMAGE OUT.png [live]
%
%   demo/run.sh starts this script. It turns IMAGE into a grayscale image on
%   a 0-255 scale, adds Gaussian noise of sigma 25 (fixed seed), denoises it,
%   prints the PSNR of the noisy and of the denoised image and the time taken,
%   and writes clean | noisy | denoised side by side to OUT.png. With "live"
%   the progress is one line updated in place; without it, a line every 10%.
%
%   The denoiser is a one-pass non-local Bayesian (Wiener) filter on groups of
%   similar patches:
%     - tilestrip cuts the reference patches on a grid out of the noisy image;
%     - simscan finds the N2 patches most like each of them in a window
%       around it;
%     - vecshift removes the group's mean patch; the group's covariance C
%       gives the Wiener filter (C - sigma^2 I) C^-1, applied to every patch
%       of the group; vecshift puts the mean back;
%     - every estimate is added at its own place, weighted by the inverse of
%       the noise its group keeps, and the weighted sums are normalised.

1; % a script, not a function file

function img = read_gray(path)
  % Any image imread reads, as a grayscale double image on 0-255.
  [img, map] = imread(path);
  if (! isempty(map))
    img = ind2rgb(img, map) * 255;
  elseif (isinteger(img))
    img = double(img) * (255 / double(intmax(class(img))));
  elseif (islogical(img))
    img = double(img) * 255;
  else
    img = double(img) * 255; % floating point images are on 0-1
  end
  if (size(img, 3) >= 3)
    img = 0.298936 * img(:, :, 1) + 0.587043 * img(:, :, 2) + 0.114021 * img(:, :, 3);
  else
    img = img(:, :, 1);
  end
end

function Y = pad_to_grid(X, p, step)
  % Mirrors X at its bottom and right edges so that the grid of reference
  % patches ends exactly at the last row and column.
  [H, W] = size(X);
  eh = mod(-(H - p), step);
  ew = mod(-(W - p), step);
  Y = X([1:H, H - 1:-1:H - eh], [1:W, W - 1:-1:W - ew]);
end

function v = psnr255(a, b)
  v = 10 * log10(255 ^ 2 / mean((a(:) - b(:)) .^ 2));
end

function show_progress(done, total, elapsed, live)
  persistent last_decile = -1;
  frac = done / total;
  if (live)
    eta = elapsed / max(frac, eps) - elapsed;
    printf("\r  denoising %3d%%  %6d/%d groups  %5.1f s elapsed, %5.1f s left ", ...
           floor(100 * frac), done, total, elapsed, eta);
    if (done == total)
      printf("\n");
    end
  else
    decile = floor(10 * frac);
    if (decile > last_decile)
      printf("  denoising %3d%%  %6d/%d groups  %5.1f s\n", 10 * decile, done, total, elapsed);
      last_decile = decile;
    end
  end
  fflush(stdout);
end

function [out, total] = denoise_groups(noisy, sigma, prm, live)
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

  % Linear offsets of a patch's pixels from its top-left pixel, in the
  % column-major order that reshape gives.
  offs = reshape((0:p - 1)' + (0:p - 1) * Hp, [], 1);

  num = zeros(Hp * Wp, 1);
  den = zeros(Hp * Wp, 1);
  start = tic();
  g = 0;
  for c = grid_c
    % The estimates of one grid column are summed in one go: accumarray adds
    % repeated indices, where indexed += would keep only the last one.
    at_idx = zeros(k * N2, numel(grid_r));
    at_val = zeros(k * N2, numel(grid_r));
    at_w = zeros(k * N2, numel(grid_r));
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

      mu = mean(P, 1);
      Pc = vecshift(P, -mu);
      C = (Pc.' * Pc) / n;
      [U, L] = eig((C + C.') / 2);
      l = diag(L);
      gain = max(l - sigma ^ 2, 0) ./ max(l, realmin);
      est = vecshift(Pc * (U * (gain .* U.')), mu);

      % Noise left per pixel: the filtered part plus the mean's share.
      w = 1 / (sum(gain .^ 2) / k + 1 / n);

      pos = (r0 + dr(:)) + (c0 + dc(:)) * Hp;
      m = k * n;
      at_idx(1:m, ir) = reshape(offs + pos.' + 1, [], 1);
      at_val(1:m, ir) = w * reshape(est.', [], 1);
      at_w(1:m, ir) = w;
    end
    used = at_idx > 0;
    num += accumarray(at_idx(used), at_val(used), [Hp * Wp, 1]);
    den += accumarray(at_idx(used), at_w(used), [Hp * Wp, 1]);
    show_progress(g, total, toc(start), live);
  end

  out = reshape(num ./ den, Hp, Wp);
  out = out(1:rows(noisy), 1:columns(noisy));
end

args = argv();
if (numel(args) < 2)
  error("denoise: usage: denoise.m IMAGE OUT.png [live]");
end
image_path = args{1};
out_path = args{2};
live = numel(args) >= 3 && strcmp(args{3}, "live");

sigma = 25;
prm = struct("patch", 5, "step", 4, "radius", 15, "N2", 200);

clean = read_gray(image_path);
if (any(size(clean) < prm.patch))
  error("denoise: the image must be at least %d x %d pixels", prm.patch, prm.patch);
end
randn("state", 2024);
noisy = clean + sigma * randn(size(clean));

printf("image %s: %d x %d, Gaussian noise sigma %g\n", image_path, rows(clean), columns(clean), sigma);
printf("patches %dx%d on a grid of step %d, %d most similar in a %dx%d window\n", ...
       prm.patch, prm.patch, prm.step, prm.N2, 2 * prm.radius + prm.patch, 2 * prm.radius + prm.patch);
start = tic();
[denoised, groups] = denoise_groups(noisy, sigma, prm, live);
seconds = toc(start);
denoised = min(max(denoised, 0), 255);

psnr_noisy = psnr255(noisy, clean);
psnr_denoised = psnr255(denoised, clean);
printf("PSNR noisy    %6.2f dB\n", psnr_noisy);
printf("PSNR denoised %6.2f dB  (%+.2f dB)\n", psnr_denoised, psnr_denoised - psnr_noisy);
printf("time %.1f s for %d groups\n", seconds, groups);

gap = 255 * ones(rows(clean), 8);
panel = [clean, gap, min(max(noisy, 0), 255), gap, denoised];
imwrite(uint8(round(panel)), out_path);
printf("wrote %s (clean | noisy | denoised)\n", out_path);
