function expect_bits(got, want, what)
  % EXPECT_BITS(GOT, WANT, WHAT) requires a real double array of WANT's size
  % whose every element has WANT's 64 bits (so NaN payloads and signed zeros
  % count); WHAT names the case. Cells of arrays are compared array by array.
  if iscell(want)
    expect_equal(size(got), size(want), [what ': cells']);
    for k = 1:numel(want)
      expect_bits(got{k}, want{k}, sprintf('%s: output %d', what, k));
    end
    return;
  end
  if ~isa(got, 'double') || ~isreal(got)
    error('%s: a %s array, want real double', what, class(got));
  end
  if ~isequal(size(got), size(want))
    error('%s: size %s, want %s', what, mat2str(size(got)), mat2str(size(want)));
  end
  g = typecast(got(:), 'uint64');
  w = typecast(want(:), 'uint64');
  bad = find(g ~= w, 1);
  if ~isempty(bad)
    error('%s: element %d has the bits %016x, want %016x', what, bad, g(bad), w(bad));
  end
end
