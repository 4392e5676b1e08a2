function cases = misfits()
  % MISFITS() are offsets of 2 x 2 blocks in a 3 x 4 array among which some
  % do not fit, rows or columns alike, as rows {r, c, k}: k is the first
  % block (from 1) that does not.
  cases = {[0 0 2],    [0 0 0],     3
           [0 -1 9],   [0 0 9],     2
           [0 0.5],    [0 0],       2
           NaN,        0,           1
           Inf,        0,           1
           [1 -Inf],   [0 0],       2
           [1 1 1],    [2 1.5 9],   2
           [1 9],      [3 0],       1
           [1 1 1 1],  [2 2 2 NaN], 4};
end
