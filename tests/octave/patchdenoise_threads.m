function patchdenoise_threads(mode, varargin)
  % PATCHDENOISE_THREADS('write', FILE) denoises a small picture with both
  % methods and saves the results to FILE; PATCHDENOISE_THREADS('compare',
  % SAME, CLOSE...) requires the files SAME to hold the same bits and each
  % file CLOSE to be within rounding of the first of SAME (rms below 1 %
  % of sigma: a matrix product's rounding may flip a threshold here and
  % there, a fault would move the whole picture). patchdenoise_threads.sh
  % runs it under each thread count.
  sigma = 20;
  if strcmp(mode, 'write')
    [gx, gy] = meshgrid(1:90, 1:70);
    clean = 100 + 60 * sin(gx / 5) .* cos(gy / 7) + 40 * (gx > 45) + 10 * sin(gx + gy);
    randn('state', 6);
    noisy = clean + sigma * randn(70, 90);
    % Chunks of 100 references: several simgroup calls a stage, split
    % among the threads in several ways.
    transform = patchdenoise(noisy, sigma, struct('chunk', 100));
    bayes = patchdenoise(noisy, sigma, struct('method', 'bayes', 'N2', 60));
    save('-binary', varargin{1}, 'transform', 'bayes');
    return;
  end
  same = strsplit(varargin{1}, ',');
  want = load(same{1});
  for k = 2:numel(same)
    got = load(same{k});
    expect_equal(got.transform, want.transform, ['transform: ' same{k} ' against ' same{1}]);
    expect_equal(got.bayes, want.bayes, ['bayes: ' same{k} ' against ' same{1}]);
  end
  for k = 2:numel(varargin)
    got = load(varargin{k});
    for name = {'transform', 'bayes'}
      rms = sqrt(mean((got.(name{1})(:) - want.(name{1})(:)) .^ 2));
      if ~(rms < 0.01 * sigma)
        error('%s: %s is %g (rms) from %s', name{1}, varargin{k}, rms, same{1});
      end
    end
  end
end
