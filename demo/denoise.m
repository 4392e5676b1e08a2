% DENOISE  The denoising demo: patchdenoise on a picture with added noise.
%
%   octave-cli --norc --no-history --quiet --path BUILD/octave --path demo demo/denoise.m IMAGE OUT.png [live] [DETAIL.png ROW COL]
%
%   demo/run.sh starts this script. It turns IMAGE into a grayscale image on
%   a 0-255 scale, adds Gaussian noise of sigma 25 (fixed seed), denoises it
%   with patchdenoise (demo/patchdenoise.m: the denoiser, with its defaults),
%   prints the BLAS Octave runs on, the PSNR of the noisy image, of the
%   first stage's estimate and of the denoised image, the time of each stage
%   and the threads simgroup used, and writes clean | noisy | denoised side
%   by side to OUT.png. With DEMO_COMPARE=1 in the environment it also runs
%   the one-pass method ('bayes') on the same noisy image and prints its
%   PSNR, its time and the ratio; with DEMO_EXPORT=DIR it writes the noisy
%   and clean images and both methods' PSNR and times into DIR for
%   bench/peers.py. With "live" the progress is one line
%   updated in place; without it, a line every 10% of each stage.
%   With DETAIL.png, the same three side by side, each cut to the 256 x 256
%   pixels from row ROW and column COL (1-based), at full resolution: the
%   README's picture.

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

% Clean | noisy | denoised, 8 white columns apart.
function panel = side_by_side(clean, noisy, denoised)
  gap = 255 * ones(rows(clean), 8);
  panel = uint8(round([clean, gap, min(max(noisy, 0), 255), gap, denoised]));
end

% OpenBLAS's thread count, as its environment variables set it.
function text = blas_threads()
  for name = {"OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"}
    v = getenv(name{1});
    if (! isempty(v))
      text = sprintf("%s threads (%s)", v, name{1});
      return;
    end
  end
  text = sprintf("%d threads (one per processor)", nproc("current"));
end

% Column-major doubles, little-endian, nothing else.
function write_doubles(path, x)
  fid = fopen(path, "w", "ieee-le");
  fwrite(fid, x, "double");
  fclose(fid);
end

function v = psnr255(a, b)
  v = 10 * log10(255 ^ 2 / mean((a(:) - b(:)) .^ 2));
end

args = argv();
if (numel(args) < 2)
  error("denoise: usage: denoise.m IMAGE OUT.png [live] [DETAIL.png ROW COL]");
end
image_path = args{1};
out_path = args{2};
args = args(3:end);
live = numel(args) >= 1 && strcmp(args{1}, "live");
args = args(1 + live:end);
detail_path = "";
if (numel(args) == 3)
  detail_path = args{1};
  detail_at = [str2double(args{2}), str2double(args{3})];
elseif (! isempty(args))
  error("denoise: usage: denoise.m IMAGE OUT.png [live] [DETAIL.png ROW COL]");
end

sigma = 25;
progress = "lines";
if (live)
  progress = "live";
end

clean = read_gray(image_path);
randn("state", 2024);
noisy = clean + sigma * randn(size(clean));

printf("image %s: %d x %d, Gaussian noise sigma %g\n", image_path, rows(clean), columns(clean), sigma);
printf("BLAS: %s, %s\n", version("-blas"), blas_threads());
start = tic();
[denoised, info] = patchdenoise(noisy, sigma, struct("progress", progress));
seconds = toc(start);
prm = info.options;
for k = 1:2
  w = 2 * prm.radius(k) + prm.patch(k);
  printf("stage %d (%s): patches %dx%d on a grid of step %d, groups of up to %d in %dx%d windows\n", ...
         k, info.stages(k).name, prm.patch(k), prm.patch(k), prm.step(k), prm.N2(k), w, w);
end
printf("simgroup on %d threads, %d processors\n", info.threads, nproc("current"));
denoised = min(max(denoised, 0), 255);

psnr_noisy = psnr255(noisy, clean);
psnr_basic = psnr255(min(max(info.basic, 0), 255), clean);
psnr_denoised = psnr255(denoised, clean);
printf("PSNR noisy    %6.3f dB\n", psnr_noisy);
printf("PSNR stage 1  %6.3f dB\n", psnr_basic);
printf("PSNR denoised %6.3f dB  (%+.2f dB)\n", psnr_denoised, psnr_denoised - psnr_noisy);
printf("time %.2f s: stage 1 %.2f s, stage 2 %.2f s, %d groups; peak resident %.0f MB\n", seconds, ...
       info.stages(1).seconds, info.stages(2).seconds, info.groups, info.peak / 2 ^ 20);
if (strcmp(getenv("DEMO_COMPARE"), "1"))
  start = tic();
  old = patchdenoise(noisy, sigma, struct("method", "bayes", "progress", progress));
  old_seconds = toc(start);
  printf("method bayes: PSNR %.3f dB, time %.2f s; the transform method %.1f x faster, on %d processors\n", ...
         psnr255(min(max(old, 0), 255), clean), old_seconds, old_seconds / seconds, nproc("current"));
end

% For the benchmarks (bench/peers.py): this noisy image and its clean one
% as raw doubles, and both methods' PSNR and median time of three runs.
export = getenv("DEMO_EXPORT");
if (! isempty(export))
  if (! exist(export, "dir"))
    mkdir(export);
  end
  write_doubles(fullfile(export, "noisy.f64"), noisy);
  write_doubles(fullfile(export, "clean.f64"), clean);
  fid = fopen(fullfile(export, "ours.txt"), "w");
  fprintf(fid, "size %d %d\n", rows(noisy), columns(noisy));
  for method = {"transform", "bayes"}
    t = zeros(1, 3);
    for k = 1:3
      start = tic();
      d = patchdenoise(noisy, sigma, struct("method", method{1}));
      t(k) = toc(start);
    end
    fprintf(fid, "%s %.4f %.4f\n", method{1}, psnr255(min(max(d, 0), 255), clean), median(t));
  end
  fclose(fid);
  printf("wrote %s: noisy.f64, clean.f64, ours.txt\n", export);
end

imwrite(side_by_side(clean, noisy, denoised), out_path);
printf("wrote %s (clean | noisy | denoised)\n", out_path);
if (! isempty(detail_path))
  r = detail_at(1) + (0:255);
  c = detail_at(2) + (0:255);
  if (r(end) > rows(clean) || c(end) > columns(clean))
    error("denoise: the detail at (%d, %d) does not fit in the image", detail_at);
  end
  imwrite(side_by_side(clean(r, c), noisy(r, c), denoised(r, c)), detail_path);
  printf("wrote %s (the same, 256 x 256 from row %d, column %d)\n", detail_path, detail_at);
end
