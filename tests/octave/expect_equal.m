function expect_equal(got, want, what)
  % EXPECT_EQUAL(GOT, WANT, WHAT) requires the same class, size, complexity
  % and every element equal (NaN matching NaN); WHAT names the case. Cells
  % of arrays are compared array by array.
  if iscell(want)
    expect_equal(size(got), size(want), [what ': cells']);
    for k = 1:numel(want)
      expect_equal(got{k}, want{k}, sprintf('%s: output %d', what, k));
    end
    return;
  end
  if ~strcmp(class(got), class(want))
    error('%s: class %s, want %s', what, class(got), class(want));
  end
  if ~isequal(size(got), size(want))
    error('%s: size %s, want %s', what, mat2str(size(got)), mat2str(size(want)));
  end
  if iscomplex(got) ~= iscomplex(want)
    error('%s: complexity differs', what);
  end
  bad = find(got(:) ~= want(:) & ~(isnan(got(:)) & isnan(want(:))), 1);
  if ~isempty(bad)
    error('%s: element %d is %.17g, want %.17g', what, bad, got(bad), want(bad));
  end
end
