% Run by folders_check.cmake with only the installed Octave folder FOLDER on
% the path: every module in MODULES is that folder's binary, `help NAME`
% prints its help file, and the functions can be called; `help` of each
% installed folder (the Octave one by its name OCTAVE_NAME, the MATLAB one
% MATLAB_FOLDER by its full path) and `help patchmex` list every module and
% the version VERSION_TEXT, and patchmex_selftest passes.
try
  for k = 1:numel(modules)
    name = modules{k};
    if ~strcmp(which(name), fullfile(folder, [name '.mex']))
      error('%s resolves to "%s"', name, which(name));
    end
    lines = strsplit(fileread(fullfile(folder, [name '.m'])), "\n");
    summary = strtrim(regexprep(lines{1}, '^%', ''));
    if isempty(strfind(evalc(['help ' name]), summary))
      error('help %s does not print "%s"', name, summary);
    end
  end
  expect = [11 22; 13 24];
  if ~isequal(vecshift([1 2; 3 4], [10 20]), expect)
    error('vecshift([1 2; 3 4], [10 20]) is not [11 22; 13 24]');
  end
  [B, r, c] = simscan([6 7; 10 11], [1 2 3 4; 5 6 7 8; 9 10 11 12], 3, 0);
  if ~isequal(r(:).', [1 1 1]) || ~isequal(c(:).', [1 2 0]) || ~isequal(B(:, :, 1), [6 7; 10 11])
    error('simscan of the 3x4 window example differs');
  end
  for topic = {octave_name, matlab_folder, 'patchmex'}
    text = evalc(['help ' topic{1}]);
    listed = [{['Version ' version_text], 'patchmex_selftest'}, modules];
    for k = 1:numel(listed)
      if isempty(strfind(text, listed{k}))
        error('help %s does not list "%s":\n%s', topic{1}, listed{k}, text);
      end
    end
  end
  if ~patchmex_selftest()
    error('patchmex_selftest failed');
  end
catch err
  fprintf(2, 'installed folder: %s\n', err.message);
  exit(1);
end
printf('installed folder %s: ready\n', folder);
exit(0);
