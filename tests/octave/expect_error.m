function expect_error(nout, name, message, varargin)
  % EXPECT_ERROR(NOUT, NAME, MESSAGE, ARGS...) calls NAME(ARGS{:}) asking for
  % NOUT outputs and requires it to raise MESSAGE. Octave puts "NAME: " before
  % the message of an extension function; the rest must match exactly.
  out = cell(1, max(nout, 1));
  try
    if nout == 0
      feval(name, varargin{:});
    else
      [out{1:nout}] = feval(name, varargin{:});
    end
  catch err
    got = err.message;
    prefix = [name ': '];
    if strncmp(got, prefix, numel(prefix))
      got = got(numel(prefix) + 1:end);
    end
    if ~strcmp(got, message)
      error('%s: raised "%s", want "%s"', name, err.message, message);
    end
    return;
  end
  error('%s: returned, want the error "%s"', name, message);
end
