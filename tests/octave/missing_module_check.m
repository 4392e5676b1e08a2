% Run with only the build's MATLAB folder FOLDER on the path, whose .mexa64
% Octave does not load: each help file in MODULES still prints its help, and
% called, raises the error that names the folder Octave needs.
try
  for k = 1:numel(modules)
    name = modules{k};
    file = fullfile(folder, [name '.m']);
    if ~strcmp(which(name), file)
      error('%s resolves to "%s", not to its help file', name, which(name));
    end
    lines = strsplit(fileread(file), "\n");
    summary = strtrim(regexprep(lines{1}, '^%', ''));
    if isempty(strfind(evalc(['help ' name]), summary))
      error('help %s does not print "%s"', name, summary);
    end
    want = [name ': the compiled module is not on the path; in Octave add the octave folder, e.g. build/octave'];
    got = '';
    try
      feval(name, 1, 1, 1, 0);
    catch err
      got = err.message;
    end
    if ~strcmp(got, want)
      error('%s raised "%s", not "%s"', name, got, want);
    end
  end
catch err
  fprintf(2, 'help files without their modules: %s\n', err.message);
  exit(1);
end
printf('help files without their modules: each names the octave folder\n');
exit(0);
