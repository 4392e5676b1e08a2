function bridge_test
  % The bridge under Octave, called directly by bridge_probe and through
  % simscan: extents held for the whole call, created arrays, host errors,
  % and Octave still usable after them.
  held_extents();
  created_arrays();
  errors_leave_octave_usable();
end

function held_extents()
  arrays = {ones(2, 3), zeros(4, 0, 5), ones(1, 1, 7), zeros(0, 0), ones(2, 3, 4, 5), ...
            zeros(0, 2^31 - 1), 'text', int8(1), {1, 2}};
  got = bridge_probe(1, arrays{:});
  want = NaN(numel(arrays), 5);
  for k = 1:numel(arrays)
    e = size(arrays{k});
    want(k, 1:numel(e) + 1) = [numel(e) e];
  end
  expect_equal(got, want, 'extents read after other host calls');
end

function created_arrays()
  % extents, the array expected
  cases = {[2 3 4], zeros(2, 3, 4)
           [3 1 1], zeros(3, 1)
           [0 5 2], zeros(0, 5, 2)
           [1 1 0], zeros(1, 1, 0)
           [2 2],   zeros(2, 2)};
  for k = 1:rows(cases)
    expect_equal(bridge_probe(2, cases{k, 1}), cases{k, 2}, ...
                 sprintf('mxCreateNumericArray_700 %s', mat2str(cases{k, 1})));
  end
  expect_equal(bridge_probe(3, 2, 5), zeros(2, 5), 'mxCreateDoubleMatrix_700 2x5');
  expect_equal(bridge_probe(3, 0, 0), zeros(0, 0), 'mxCreateDoubleMatrix_700 0x0');
  expect_equal(bridge_probe(3, 2^31 - 1, 0), zeros(2^31 - 1, 0), ...
               'mxCreateDoubleMatrix_700 at the largest extent');
end

function errors_leave_octave_usable()
  too_large = @(e) sprintf('array extent %d does not fit in 32 bits (largest: 2147483647).', e);
  expect_error(1, 'bridge_probe', too_large(2^31), 1, zeros(2^31, 0));
  expect_error(1, 'bridge_probe', too_large(2^40), 1, ones(2), zeros(0, 1, 2^40));
  negative = 'cannot create an array with a negative extent.';
  expect_error(1, 'bridge_probe', negative, 2, [2 -3 1]);
  expect_error(1, 'bridge_probe', negative, 3, 4, -1);

  % Many errors of the bridge and of a module in a row, then normal calls.
  W = [1 2 3 4; 5 6 7 8; 9 10 11 12];
  for k = 1:500
    expect_error(1, 'simscan', too_large(2^31), 1, zeros(2^31, 0), 1, 0);
    expect_error(1, 'simscan', 'only 2D supported.', ones(2, 2, 2), W, 1, 0);
  end
  [B, r, c] = simscan([6 7; 10 11], W, 3, 0);
  expect_equal(B, cat(3, [6 7; 10 11], [7 8; 11 12], [5 6; 9 10]), 'simscan after the errors');
  expect_equal([r(:) c(:)], [1 1; 1 2; 1 0], 'simscan offsets after the errors');
  expect_equal(bridge_probe(1, ones(3, 4)), [2 3 4], 'bridge after the errors');
  expect_equal(sum(1:10), 55, 'Octave after the errors');
end
