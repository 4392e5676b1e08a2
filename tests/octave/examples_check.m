function examples_check(build_dir, files)
  % EXAMPLES_CHECK(BUILD_DIR, FILES) runs, in Octave and as pasted, every
  % code block of the Markdown files among FILES fenced as matlab or octave,
  % and the Example section of every help file (.m) among FILES, each block
  % in a workspace of its own, from a folder where build/ is BUILD_DIR (the
  % README's "from the top of the source tree"), with BUILD_DIR/octave on
  % the path. Ends Octave with status 1 when a block raises an error or a
  % code block has no language.
  %
  % Not run, and said so with the reason:
  %   - a line ending in the comment "% MATLAB only" (e.g. an addpath of
  %     the MATLAB folder, whose modules Octave cannot load);
  %   - a fenced block of another language (sh, text, ...);
  %   - a block right after an HTML comment "<!-- not run: REASON -->".
  here = pwd;
  scratch = tempname();
  mkdir(scratch);
  [status, msg] = symlink(build_dir, fullfile(scratch, 'build'));
  if status ~= 0
    error('examples_check: cannot link %s/build: %s', scratch, msg);
  end
  addpath(fullfile(build_dir, 'octave'));
  blocks = {};
  for k = 1:numel(files)
    blocks = [blocks, blocks_of(files{k})];
  end
  failed = 0;
  ran = 0;
  for k = 1:numel(blocks)
    b = blocks{k};
    where = sprintf('%s:%d', b.file, b.line);
    if ~isempty(b.fault)
      fprintf('%s: %s\n', where, b.fault);
      failed = failed + 1;
      continue;
    end
    if ~isempty(b.not_run)
      fprintf('%s: not run (%s)\n', where, b.not_run);
      continue;
    end
    [code, skipped] = runnable(b.lines);
    for s = skipped
      fprintf('%s: line %d skipped (MATLAB only): %s\n', where, b.line + s{1}.at, s{1}.text);
    end
    cd(scratch);
    saved = path();
    [output, err] = run_block(code);
    path(saved);
    cd(here);
    ran = ran + 1;
    if isempty(err)
      fprintf('%s: ran\n', where);
    else
      failed = failed + 1;
      fprintf('%s: FAILED: %s\n', where, err);
      for n = 1:numel(b.lines)
        fprintf('  %3d | %s\n', n, b.lines{n});
      end
      fprintf('  output:\n%s\n', output);
    end
  end
  % The link first, so that removing the folder cannot reach the build.
  if unlink(fullfile(scratch, 'build')) == 0
    confirm_recursive_rmdir(false, 'local');
    rmdir(scratch, 's');
  end
  if failed > 0
    fprintf('examples: %d of the blocks failed\n', failed);
    exit(1);
  end
  if ran == 0
    fprintf('examples: no block ran\n');
    exit(1);
  end
  exit(0);
end

% The block as one text, without its "% MATLAB only" lines, and those
% lines (0-based within the block, as AT) with their text.
function [code, skipped] = runnable(lines)
  keep = true(size(lines));
  skipped = {};
  for n = 1:numel(lines)
    if ~isempty(regexp(lines{n}, '%\s*MATLAB only\s*$', 'once'))
      keep(n) = false;
      skipped{end + 1} = struct('at', n, 'text', strtrim(lines{n}));
    end
  end
  code = strjoin(lines(keep), "\n");
end

% A workspace of its own: only CODE__ is defined when the block starts.
function [output, err] = run_block(code__)
  err = '';
  output = '';
  try
    output = evalc(code__);
  catch e
    err = e.message;
  end
end

function blocks = blocks_of(file)
  text = fileread(file);
  lines = strsplit(strrep(text, "\r", ''), "\n", 'CollapseDelimiters', false);
  [~, ~, ext] = fileparts(file);
  if strcmp(ext, '.m')
    blocks = help_example(file, lines);
  else
    blocks = markdown_blocks(file, lines);
  end
end

function b = block(file, line, lines, not_run, fault)
  b = struct('file', file, 'line', line, 'not_run', not_run, 'fault', fault);
  b.lines = lines;
end

% The lines between "Example:" (or "Examples:") and "See also" of the
% leading comment block, without the comment sign and their common indent.
function blocks = help_example(file, lines)
  blocks = {};
  first = 0;
  body = {};
  for n = 1:numel(lines)
    if isempty(regexp(lines{n}, '^%', 'once'))
      break;
    end
    content = lines{n}(2:end);
    if first == 0
      if ~isempty(regexp(content, '^\s*Examples?:\s*$', 'once'))
        first = n;
      end
      continue;
    end
    if ~isempty(regexp(content, '^\s*See also', 'once'))
      break;
    end
    body{end + 1} = content;
  end
  if first == 0
    return;
  end
  blocks = {block(file, first, dedent(body), '', '')};
end

% Fenced blocks (``` or ~~~, indented or not); an indented block, which has
% no language, is a fault.
function blocks = markdown_blocks(file, lines)
  blocks = {};
  n = 1;
  previous = '';  % the last line that is not blank
  blank_before = true;
  while n <= numel(lines)
    line = lines{n};
    open = regexp(line, '^(?<indent>\s*)(?<fence>`{3,}|~{3,})\s*(?<language>[^\s`]*)', 'names', 'once');
    if ~isempty(open)
      indent = open.indent;
      fence = open.fence;
      language = open.language;
      close_pattern = ['^\s*' fence(1) '{' num2str(numel(fence)) ',}\s*$'];
      body = {};
      m = n + 1;
      while m <= numel(lines) && isempty(regexp(lines{m}, close_pattern, 'once'))
        body{end + 1} = strip_indent(lines{m}, numel(indent));
        m = m + 1;
      end
      reason = regexp(previous, '^\s*<!--\s*not run:\s*(.*?)\s*-->\s*$', 'tokens', 'once');
      not_run = '';
      fault = '';
      if ~isempty(reason)
        not_run = reason{1};
      elseif isempty(language)
        fault = 'a code block without a language: fence it as ```matlab (run in Octave) or as ```sh or ```text (not run)';
      elseif ~any(strcmpi(language, {'matlab', 'octave'}))
        not_run = [language ' block'];
      end
      blocks{end + 1} = block(file, n, body, not_run, fault);
      previous = '';
      blank_before = false;
      n = m + 1;
      continue;
    end
    if blank_before && ~isempty(regexp(line, '^( {4}|\t)\s*\S', 'once')) && ~in_list(previous)
      blocks{end + 1} = block(file, n, {strtrim(line)}, '', ...
                              'an indented code block: fence it as ```matlab (run in Octave) or as ```sh or ```text (not run)');
      while n <= numel(lines) && (isempty(strtrim(lines{n})) || ...
                                  ~isempty(regexp(lines{n}, '^( {4}|\t)', 'once')))
        n = n + 1;
      end
      previous = '';
      blank_before = true;
      continue;
    end
    if isempty(strtrim(line))
      blank_before = true;
    else
      blank_before = false;
      previous = line;
    end
    n = n + 1;
  end
end

% Whether a line belongs to a list item, whose paragraphs may be indented.
function yes = in_list(line)
  yes = ~isempty(regexp(line, '^\s*([-*+]|\d+[.)])\s', 'once')) || ...
        ~isempty(regexp(line, '^ {1,3}\S', 'once'));
end

function s = strip_indent(s, count)
  k = 0;
  while k < count && k < numel(s) && s(k + 1) == ' '
    k = k + 1;
  end
  s = s(k + 1:end);
end

% The lines without the indent they all share (blank lines aside).
function lines = dedent(lines)
  common = Inf;
  for n = 1:numel(lines)
    if ~isempty(strtrim(lines{n}))
      common = min(common, numel(lines{n}) - numel(regexprep(lines{n}, '^ *', '')));
    end
  end
  if isinf(common)
    return;
  end
  for n = 1:numel(lines)
    lines{n} = strip_indent(lines{n}, common);
  end
end
