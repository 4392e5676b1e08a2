% Run by installed_check.cmake, with only the installed Octave folder
% OCTAVE_FOLDER on the path: `help` of each installed folder (the Octave one
% by its name, the MATLAB one by its full path) lists every module with its
% summary and the version, and patchmex_selftest passes there.
try
  for topic = {octave_name, matlab_folder}
    text = evalc(['help ' topic{1}]);
    expected = [{['Version ' version_text], 'patchmex_selftest'}, modules];
    for k = 1:numel(expected)
      if isempty(strfind(text, expected{k}))
        error('help %s does not list "%s":\n%s', topic{1}, expected{k}, text);
      end
    end
  end
  ok = patchmex_selftest();
catch err
  fprintf(2, 'installed folders: %s\n', err.message);
  exit(1);
end
exit(~ok);
