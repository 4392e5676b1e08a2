function run_octave_test(name)
  % RUN_OCTAVE_TEST(NAME) runs the test function NAME and ends Octave with
  % status 0 when it returns, 1 when it raises, for CTest to read.
  try
    feval(name);
  catch err
    fprintf(2, '%s FAILED: %s\n', name, err.message);
    for s = err.stack(:).'
      fprintf(2, '  in %s at line %d\n', s.name, s.line);
    end
    exit(1);
  end
  printf('%s passed\n', name);
  exit(0);
end
