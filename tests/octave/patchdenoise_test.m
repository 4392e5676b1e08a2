function patchdenoise_test
  % The demo's denoiser: method 'bayes' bit for bit as it was; method
  % 'transform' against its literal loops (patchdenoise_transform_reference)
  % for a table of settings; the bases inverted exactly; single precision
  % close to double; the same bits for every thread count of simgroup;
  % inputs at the edges (a block-sized image, a constant one, NaN, sigma 0,
  % values far beyond sigma); every message of the settings; info and the
  % progress lines.
  bayes_unchanged();
  transform_matches_loops();
  nothing_dropped_gives_the_input();
  single_close_to_double();
  same_bits_for_every_thread_count();
  edges_of_the_input();
  messages();
  info_and_progress();
end

% A smooth picture with an edge and texture, and its noisy copy (fixed seed).
function [noisy, clean] = picture(h, w, sigma, seed)
  [gx, gy] = meshgrid(1:w, 1:h);
  clean = 100 + 60 * sin(gx / 5) .* cos(gy / 7) + 40 * (gx > w / 2) + 10 * sin(gx + gy);
  randn('state', seed);
  noisy = clean + sigma * randn(h, w);
end

function bayes_unchanged()
  % Today's method against the copy of its code from before the transform
  % method, on a picture and on random values with non-default settings.
  noisy = picture(60, 70, 20, 1);
  [got, info] = patchdenoise(noisy, 20, struct('method', 'bayes'));
  [want, was] = patchdenoise_bayes_reference(noisy, 20);
  expect_equal(got, want, 'bayes, defaults');
  expect_equal(info.groups, was.groups, 'bayes, defaults: groups');
  rand('state', 2);
  x = 255 * rand(37, 45);
  o = struct('patch', 4, 'step', 3, 'radius', 5, 'N2', 30);
  got = patchdenoise(x, 40, setfield(o, 'method', 'bayes'));
  expect_equal(got, patchdenoise_bayes_reference(x, 40, o), 'bayes, other settings');
  expect_equal(patchdenoise(uint8(x), 0, struct('method', 'bayes', 'patch', 3)), ...
               patchdenoise_bayes_reference(uint8(x), 0, struct('patch', 3)), 'bayes, uint8, sigma 0');
end

function transform_matches_loops()
  % name, settings: every per-stage setting differing between the stages
  % somewhere, groups cut by the distances, chunks that split grid columns.
  cases = {
    'dct, windows, cuts', struct('patch', [4 4], 'step', [2 3], 'radius', [5 4], 'N2', [8 4], ...
                                 'distance', [3 1], 'window', [2 1], 'threshold', 2.5, 'basis', 'dct', 'chunk', 37)
    'haar, stage-2 patch 3', struct('patch', [4 3], 'step', [3 2], 'radius', [4 6], 'N2', [4 8], ...
                                    'distance', [Inf 0.5], 'window', [0 3], 'threshold', 2, 'basis', 'haar', 'chunk', 1000)
    'groups of one', struct('patch', [2 5], 'step', 4, 'radius', [3 3], 'N2', [1 2], 'distance', [0 0], ...
                            'window', 0, 'threshold', 1, 'basis', 'dct', 'chunk', 1)
    'no cut, one chunk', struct('patch', 4, 'step', 2, 'radius', 6, 'N2', [16 16], 'distance', Inf, ...
                                'window', 2, 'threshold', 2.7, 'basis', 'haar', 'chunk', 5000)
  };
  [noisy, ~] = picture(36, 40, 15, 3);
  for k = 1:rows(cases)
    o = cases{k, 2};
    o.precision = 'double';
    [got, info] = patchdenoise(noisy, 15, o);
    [want, basic] = patchdenoise_transform_reference(noisy, 15, info.options);
    expect_close(info.basic, basic, 1e-11, [cases{k, 1} ': stage 1']);
    expect_close(got, want, 1e-11, [cases{k, 1} ': stage 2']);
  end
end

function nothing_dropped_gives_the_input()
  % Threshold 0 keeps every coefficient: each block comes back as it was,
  % so stage 1 gives the input back whatever the basis, window and weights.
  [noisy, ~] = picture(40, 36, 25, 4);
  for basis = {'bior1.5', 'dct', 'haar'}
    o = struct('threshold', 0, 'basis', basis{1}, 'precision', 'double', 'window', [3 2]);
    [~, info] = patchdenoise(noisy, 25, o);
    expect_close(info.basic, noisy, 1e-12, ['threshold 0, ' basis{1}]);
  end
  % The bases differ: the same noisy picture gives three estimates.
  [~, a] = patchdenoise(noisy, 25, struct('basis', 'bior1.5'));
  [~, b] = patchdenoise(noisy, 25, struct('basis', 'dct'));
  [~, c] = patchdenoise(noisy, 25, struct('basis', 'haar'));
  if isequal(a.basic, b.basic) || isequal(b.basic, c.basic) || isequal(a.basic, c.basic)
    error('two bases gave the same stage-1 estimate');
  end
end

function single_close_to_double()
  [noisy, clean] = picture(64, 64, 25, 5);
  d = patchdenoise(noisy, 25, struct('precision', 'double'));
  s = patchdenoise(noisy, 25);
  rms = sqrt(mean((s(:) - d(:)) .^ 2));
  if ~(rms < 0.01 * 25)
    error('single precision: rms %g from double, want below %g', rms, 0.01 * 25);
  end
  % And both denoise: far below the noise's rms of 25.
  err = sqrt(mean((s(:) - clean(:)) .^ 2));
  if ~(err < 12)
    error('single precision: rms error %g, want below 12', err);
  end
end

function same_bits_for_every_thread_count()
  % simgroup's threads divide the references, never the sums. The BLAS's
  % own threads are the concern of patchdenoise_threads.sh.
  [noisy, ~] = picture(70, 90, 20, 6);
  o = struct('chunk', 300);
  want = patchdenoise(noisy, 20, setfield(o, 'threads', 1));
  for t = [2 3 nproc('current') 300]
    [got, info] = patchdenoise(noisy, 20, setfield(o, 'threads', t));
    expect_equal(got, want, sprintf('threads %d', t));
    expect_equal(info.threads, min([t 300 256]), sprintf('threads %d: info.threads', t));
  end
end

function edges_of_the_input()
  % A block-sized image: one reference, one position, groups of one.
  x = magic(8) * 3;
  [d, info] = patchdenoise(x, 10);
  expect_equal(size(d), [8 8], 'one block: size');
  expect_true(all(isfinite(d(:))), 'one block: finite');
  expect_equal([info.stages.groups], [1 1], 'one block: groups');
  % Thin images.
  expect_true(all(isfinite(patchdenoise(picture(8, 50, 10, 7), 10)(:))), '8 x 50');
  expect_true(all(isfinite(patchdenoise(picture(50, 9, 10, 7), 10)(:))), '50 x 9');
  expect_error(1, 'patchdenoise', 'NOISY must be a real 2-D image of at least 8 x 8 pixels', ones(7, 20), 5);
  expect_error(1, 'patchdenoise', 'NOISY must be a real 2-D image of at least 6 x 6 pixels', ...
               ones(20, 5), 5, struct('patch', [4 6]));
  % A constant image stays flat; the Wiener gains shrink a level near 0
  % a little towards 0 (7 / 25 of sigma: by about 1 %), none below it.
  for v = [0 7 200]
    d = patchdenoise(v * ones(30, 40), 25);
    if max(d(:)) - min(d(:)) > 1e-4 * max(v, 1) || any(d(:) > v * (1 + 1e-6)) || any(d(:) < 0.97 * v)
      error('constant %g: came back as %g to %g', v, min(d(:)), max(d(:)));
    end
  end
  % NaN and Inf are refused, with the first such pixel.
  x = picture(20, 20, 10, 8);
  x(3, 4) = NaN;
  x(5, 5) = Inf;
  expect_error(1, 'patchdenoise', 'NOISY must hold no NaN or Inf (pixel 63 is NaN)', x, 10);
  expect_error(1, 'patchdenoise', 'NOISY must hold no NaN or Inf (pixel 63 is NaN)', x, 10, ...
               struct('method', 'bayes'));
  x(3, 4) = -Inf;
  expect_error(1, 'patchdenoise', 'NOISY must hold no NaN or Inf (pixel 63 is -Inf)', x, 10);
  % sigma 0, or far below the pixels' precision: the input, as double.
  x = uint8(picture(20, 24, 10, 9));
  [d, info] = patchdenoise(x, 0);
  expect_equal(d, double(x), 'sigma 0');
  expect_equal(info.basic, double(x), 'sigma 0: stage 1');
  expect_equal([info.stages.groups], [0 0], 'sigma 0: no groups');
  expect_equal(patchdenoise(double(x), 1e-300), double(x), 'sigma 1e-300');
  % Values far beyond sigma run in double; sigma far beyond the values
  % leaves a flat image: no NaN either way.
  [noisy, clean] = picture(40, 40, 1, 10);
  d = patchdenoise(noisy * 1e9, 1e9 * 1e-3);
  expect_true(all(isfinite(d(:))), 'values 1e9 sigma 1e6: finite');
  expect_true(sqrt(mean((d(:) - 1e9 * noisy(:)) .^ 2)) < 1e9 * 0.01, 'values 1e9, sigma 1e6: near the input');
  d = patchdenoise(noisy, 1e200);
  expect_true(all(isfinite(d(:))), 'sigma 1e200: finite');
  expect_true(max(abs(d(:))) <= max(abs(noisy(:))), 'sigma 1e200: within the input');
end

function messages()
  x = picture(20, 20, 10, 11);
  known = ['method, patch, step, radius, N2, distance, window, threshold, basis, ' ...
           'precision, chunk, threads, progress'];
  expect_error(1, 'patchdenoise', ['unknown option ''beta'' (known: ' known ')'], x, 10, struct('beta', 1));
  expect_error(1, 'patchdenoise', 'usage: denoised = patchdenoise(noisy, sigma, options)', x);
  expect_error(1, 'patchdenoise', 'OPTIONS must be a struct', x, 10, 3);
  expect_error(1, 'patchdenoise', 'SIGMA must be a finite nonnegative number', x, -1);
  expect_error(1, 'patchdenoise', 'SIGMA must be a finite nonnegative number', x, Inf);
  expect_error(1, 'patchdenoise', 'SIGMA must be a finite nonnegative number', x, [1 2]);
  pairs = ' must be one or two (stage 1, stage 2) integers of at least ';
  % option, value, message
  cases = {
    'method', 'fast', 'option method must be ''transform'' or ''bayes'''
    'method', 3, 'option method must be ''transform'' or ''bayes'''
    'patch', 0, ['option patch' pairs '1']
    'patch', [8 8 8], ['option patch' pairs '1']
    'step', 1.5, ['option step' pairs '1']
    'radius', -1, ['option radius' pairs '0']
    'radius', [3 Inf], ['option radius' pairs '0']
    'N2', NaN, ['option N2' pairs '1']
    'N2', 'a', ['option N2' pairs '1']
    'distance', -0.5, 'option distance must be one or two (stage 1, stage 2) numbers from 0 to Inf'
    'distance', [1 NaN], 'option distance must be one or two (stage 1, stage 2) numbers from 0 to Inf'
    'window', 51, 'option window must be one or two (stage 1, stage 2) numbers from 0 to 50'
    'window', [1 2 3], 'option window must be one or two (stage 1, stage 2) numbers from 0 to 50'
    'threshold', -1, 'option threshold must be a finite number of at least 0'
    'threshold', [1 2], 'option threshold must be a finite number of at least 0'
    'basis', 'wavelet', 'option basis must be ''bior1.5'', ''dct'' or ''haar'''
    'precision', 'half', 'option precision must be ''single'' or ''double'''
    'chunk', 0, 'option chunk must be an integer of at least 1'
    'threads', 2.5, 'option threads must be an integer of at least 1'
    'progress', 'all', 'option progress must be ''none'', ''lines'' or ''live'''
  };
  for k = 1:rows(cases)
    expect_error(1, 'patchdenoise', cases{k, 3}, x, 10, struct(cases{k, 1}, {cases(k, 2)}));
  end
  expect_error(1, 'patchdenoise', 'option basis ''haar'' needs a stage-1 patch side that is a power of 2', ...
               x, 10, struct('basis', 'haar', 'patch', [6 8]));
  expect_error(1, 'patchdenoise', 'option threshold is a setting of method ''transform'' only', ...
               x, 10, struct('method', 'bayes', 'threshold', 2));
  expect_error(1, 'patchdenoise', 'option patch must be an integer of at least 1', ...
               x, 10, struct('method', 'bayes', 'patch', [4 4]));
end

function info_and_progress()
  [noisy, ~] = picture(40, 50, 20, 12);
  o = struct('step', [3 4], 'patch', [8 6], 'N2', [16 8], 'radius', 10, 'chunk', 50, 'threads', 2);
  [~, info] = patchdenoise(noisy, 20, o);
  % Grids ending at the last row and column: 0:3:32 and 32; 0:4:34 and 34.
  groups = [numel(unique([0:3:32 32])) * numel(unique([0:3:42 42])), ...
            numel(unique([0:4:34 34])) * numel(unique([0:4:44 44]))];
  expect_equal([info.stages.groups], groups, 'info.stages.groups');
  expect_equal(info.groups, sum(groups), 'info.groups');
  expect_equal({info.stages.name}, {'hard thresholding', 'Wiener'}, 'info.stages.name');
  expect_true(all([info.stages.seconds] >= 0), 'info.stages.seconds');
  expect_equal(info.threads, 2, 'info.threads');
  expect_equal(info.options.patch, [8 6], 'info.options.patch');
  expect_equal(info.options.radius, [10 10], 'info.options.radius: one value for both stages');
  expect_equal(info.options.method, 'transform', 'info.options.method');
  expect_true(isnan(info.peak) || info.peak > 0, 'info.peak');
  text = evalc('patchdenoise(noisy, 20, setfield(o, ''progress'', ''lines''));');
  lines = strsplit(strtrim(text), "\n");
  expect_true(numel(lines) >= 4 && numel(lines) <= 22, 'progress lines: count');
  expect_true(any(strncmp(strtrim(lines), 'stage 1 100%', 12)), 'progress lines: stage 1 ends');
  expect_true(any(strncmp(strtrim(lines), 'stage 2 100%', 12)), 'progress lines: stage 2 ends');
  if exist('/proc/self/status', 'file')
    expect_true(all(cellfun(@(l) ~isempty(strfind(l, ' MB')), lines)), 'progress lines: peak size');
  end
  text = evalc('patchdenoise(noisy, 20, setfield(o, ''progress'', ''live''));');
  expect_equal(numel(strfind(text, "\n")), 2, 'progress live: one line per stage');
  [~, info] = patchdenoise(noisy, 20, struct('method', 'bayes'));
  expect_equal({info.stages.name}, {'Bayes'}, 'bayes: info.stages');
  expect_equal(info.basic, [], 'bayes: info.basic');
end

function expect_true(ok, what)
  if ~ok
    error('%s: false', what);
  end
end

function expect_close(got, want, tol, what)
  % Relative to the largest magnitude of WANT.
  expect_equal(size(got), size(want), [what ': size']);
  err = max(abs(got(:) - want(:)));
  if ~(err <= tol * max(abs(want(:))))
    error('%s: off by %g, want at most %g', what, err, tol * max(abs(want(:))));
  end
end
