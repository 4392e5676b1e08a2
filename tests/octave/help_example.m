function code = help_example(name)
  % HELP_EXAMPLE(NAME) is the example of NAME's help file, beside its module
  % in the Octave folder, as code: the lines between "Example:" and "See
  % also" without their comment mark, one cell per paragraph (paragraphs
  % are separated by empty comment lines).
  lines = strsplit(fileread(fullfile(fileparts(which(name)), [name '.m'])), "\n");
  first = find(strncmp(lines, '%   Example:', 12), 1);
  last = find(strncmp(lines, '%   See also', 12), 1);
  if isempty(first) || isempty(last)
    error('%s.m: no Example section', name);
  end
  body = regexprep(lines(first + 1:last - 1), '^%', '');
  gaps = [0, find(cellfun(@(s) isempty(strtrim(s)), body)), numel(body) + 1];
  code = {};
  for k = 1:numel(gaps) - 1
    if gaps(k + 1) > gaps(k) + 1
      code{end + 1} = strjoin(body(gaps(k) + 1:gaps(k + 1) - 1), "\n");
    end
  end
end
