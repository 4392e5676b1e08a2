#!/usr/bin/env python3
"""Writes the seed corpus fuzz/corpus/MODULE/NAME: a few worked calls and
refusals per module, in the byte format that fuzz/harness.cpp reads; and
fuzz/known/MODULE/NAME: the findings known on today's modules, which pass only
once those are mended (replayed by a PATCHMEX_FUZZ_KNOWN_FINDINGS build)."""
import os
import struct

# Values of the harness's special table, by index.
SPECIAL = {'nan': 0, '-nan': 1, 'inf': 2, '-inf': 3, '0': 4, '-0': 5, 'denorm': 6,
           '-1': 11, '0.5': 12, '-0.5': 13, '2^31': 14, '2^31-1': 15, '2.9': 18, '0.7': 19, '0.99': 20,
           '0.999': 21, '1.99': 22, '2.5': 23, '2.985': 24, '2.99': 25, '7.99': 27, '1e39': 29}
HUGE = [65536, 2**18, 2**19, 2**31 - 2, 2**31 - 1, 2**31, 2**31 + 1, 2**31 + 40, 2**32 - 1,
        2**32, 2**32 + 1, 2**32 + 2, 2**32 + 3, 2**32 + 5, 3 * 2**31, 2**33 + 1]
CLASS = {'double': 0, 'single': 9, 'int8': 10, 'uint8': 11, 'int32': 12, 'logical': 13}
SIZE = {'double': 8, 'single': 4, 'int8': 1, 'uint8': 1, 'int32': 4, 'logical': 1, 'cell': 8}
# Classes picked by a byte after the kind byte (kind 14).
OTHER = {'cell': 6}


def value(v):
    if isinstance(v, str):
        return bytes([0x80 + SPECIAL[v]])
    if isinstance(v, int) and 0 <= v < 16:
        return bytes([v])
    return bytes([0x80 + 32]) + struct.pack('<d', float(v))


def extent(e):
    if e < 8:
        return bytes([e])
    if e < 264:
        return bytes([0xC0, e - 8])
    return bytes([0xF0 + HUGE.index(e)])


def array(dims, values=(), cls='double', imag=None, fill=None):
    """A dense array; values column-major. fill=v: every element v."""
    kind = CLASS.get(cls, 14) | (0x10 if imag is not None else 0) | (len(dims) << 5)
    out = bytes([kind]) + (bytes([OTHER[cls]]) if cls in OTHER else b'')
    out += b''.join(extent(e) for e in dims)
    n = 1
    for e in dims:
        n *= e
    if fill is not None:
        out += bytes([1]) + value(fill)
        return out
    out += bytes([0])
    if cls != 'double':
        return out + bytes(n * SIZE[cls])  # raw bytes: zeros
    out += b''.join(value(v) for v in values)
    if imag is not None:
        out += b''.join(value(v) for v in imag)
    return out


def sparse(m, n, stored):
    return bytes([15]) + extent(m) + extent(n) + bytes([stored])


def call(nlhs, *inputs):
    # Counts with the top bit set: taken as they are.
    return bytes([0x80 | len(inputs), 0x80 | nlhs, 0]) + b''.join(inputs)


def scalar(v):
    return array([1, 1], [v])


def row(*values):
    return array([1, len(values)], list(values))


# PATCHMEX_THREADS as the simgroup target's first byte picks it: unset, or
# the value of its table at this index.
THREADS = {None: 0, '1': 0, '2': 1, '3': 2, '7': 3, '16': 4, '256': 5, '300': 6,
           '2147483647': 7, '2147483648': 8, '1e1': 9, '4.0': 10, ' 3 ': 11, '0': 12, '-1': 13,
           '-0': 14, '1.5': 15, 'nan': 16, 'inf': 17, '-inf': 18, '': 19, 'abc': 20, '0x10': 21}


def host_refuses(data, at):
    """The call with its host-mode byte (at index `at`) set: wide extents refused."""
    return data[:at] + bytes([1]) + data[at + 1:]


def group(nlhs, *inputs, env=None, avx2=False):
    """A simgroup call; env: PATCHMEX_THREADS, avx2: the oracle's scoring path."""
    k = 0 if env is None else 64 + THREADS[env]
    first = bytes([(k << 1) | int(avx2)])
    # Seven inputs only as one of the documented counts (6 + 1).
    counts = bytes([0x80 | len(inputs)]) if len(inputs) <= 6 else bytes([1])
    return first + counts + bytes([0x80 | nlhs, 0]) + b''.join(inputs)


W34 = array([3, 4], [1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12])
R2 = array([2, 2], [6, 10, 7, 11])
S3 = array([2, 2, 3], [1, 2, 3, 6, 1, 2, 3, 4, 2, 2, 3, 4])
X33 = array([3, 3], list(range(1, 10)))
# [1 2 3 4; 5 6 7 8; 9 10 11 12]
X34 = array([3, 4], [1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12])
# Ties everywhere: two values in repeated rows, a constant corner.
TIES = array([6, 6], [1, 1, 1, 1, 0, 0] * 3 + [0, 0, 0, 0, 0, 0] * 3)
SPECIAL_X = array([4, 4], ['nan', '-nan', 'inf', '-inf', '-0', 0, 1, 'denorm',
                           '1e39', 2, 3, 'nan', '-0', '-inf', 1, 0])
T33 = array([4, 4], [1, 2, 4, 5, 2, 3, 5, 6, 4, 5, 7, 8, 5, 6, 8, 9])

SEEDS = {
    'simscan': {
        'worked_n3': call(3, R2, W34, scalar(3), scalar(0)),
        'worked_n4': call(3, R2, W34, scalar(4), scalar('nan')),
        'worked_all': call(3, R2, W34, scalar('inf'), scalar(0)),
        'ties': call(3, array([2, 2], fill=5), array([3, 3], fill=5), scalar(4), scalar(0)),
        'n2_2_9': call(1, R2, W34, scalar('2.9'), scalar(0)),
        'n2_negative': call(2, R2, W34, scalar('-0.5'), scalar(0)),
        'n2_nan': call(3, R2, W34, scalar('nan'), scalar(0)),
        'block_too_big': call(3, array([4, 4], fill=1), W34, scalar(2), scalar(0)),
        'no_rows': call(3, array([0, 2]), W34, scalar(2), scalar(0)),
        'complex': call(3, R2, array([3, 4], [1] * 12, imag=[2] * 12), scalar(2), scalar(0)),
        'three_d': call(3, array([2, 2, 2], fill=1), W34, scalar(1), scalar(0)),
        'single': call(3, R2, array([3, 4], cls='single'), scalar(1), scalar(0)),
        'sparse': call(3, R2, sparse(3, 4, 2), scalar(1), scalar(0)),
        'three_inputs': call(1, R2, W34, scalar(1)),
        'huge_window': call(3, R2, array([65536, 65536], fill=1), scalar(1), scalar(0)),
        'specials': call(3, array([1, 2], ['inf', '-0']),
                         array([2, 3], ['nan', 0, '-inf', '1e39', 'denorm', 3]),
                         scalar(6), scalar(0)),
    },
    'stackrank': {
        'worked_n2': call(1, array([2, 2], [1, 2, 3, 4]), S3, scalar(2), scalar(0)),
        'worked_n5': call(1, array([2, 2], [1, 2, 3, 4]), S3, scalar(5), scalar(0)),
        'unstable': call(1, scalar(0), array([1, 1, 4], [1, 0, 1, 0]), scalar(4), scalar(0)),
        'ref_3d': call(1, array([2, 2, 2], fill=1), S3, scalar(3), scalar(0)),
        'runs': call(1, scalar(5), array([2, 1], [5, 7]), scalar(1), scalar(0)),
        'matrix_stack': call(2, array([2, 2], [1, 2, 3, 4]), array([2, 2], [4, 3, 2, 1]),
                             scalar(1), scalar(0)),
        'empty_block': call(1, array([0, 3]), array([0, 3, 5]), scalar(3), scalar(0)),
        'no_slices': call(1, array([2, 2, 0]), S3, scalar(1), scalar(0)),
        'small_slices': call(1, array([3, 3], fill=1), S3, scalar(1), scalar(0)),
        'four_d': call(1, array([2, 2, 2, 2], fill=1), S3, scalar(1), scalar(0)),
        'n2_nan': call(1, array([2, 2], [1, 2, 3, 4]), S3, scalar('nan'), scalar(0)),
        'n2_huge': call(1, array([2, 2], [1, 2, 3, 4]), S3, scalar('2^31'), scalar(0)),
        'int8': call(1, array([2, 2], cls='int8'), S3, scalar(1), scalar(0)),
        'wide_matrix': call(1, array([2**31, 1], fill=1), S3, scalar(1), scalar(0)),
        'two_inputs': call(1, array([2, 2], [1, 2, 3, 4]), S3),
    },
    'tilestrip': {
        'worked': call(1, X33, array([1, 2], [2, 2])),
        'step': call(1, X33, array([1, 2], [2, 2]), array([1, 2], [2, 2])),
        'three_d': call(1, array([2, 2, 2], list(range(1, 9))), array([1, 3], [1, 1, 2])),
        'rounding': call(0, array([5, 5], list(range(0, 15)) + list(range(0, 10))),
                         array([2, 1], ['2.99', 2]), array([1, 2], [3, '2.5'])),
        'below_one': call(1, X33, array([1, 2], ['0.999', 1])),
        'step_zero': call(1, X33, array([1, 2], [1, 1]), array([1, 2], [1, 0])),
        'too_large': call(1, X33, array([1, 2], [4, 1])),
        'big_step': call(1, array([6, 4], fill=3), array([1, 2], [2, 2]),
                         array([1, 2], [9, 1])),
        'two_outputs': call(2, X33, array([1, 2], [2, 2])),
        'one_input': call(1, X33),
        'complex_x': call(1, array([3, 3], [1] * 9, imag=[1] * 9), array([1, 2], [2, 2])),
        'three_values': call(1, X33, array([1, 3], [1, 1, 1])),
        'nan_size': call(1, X33, array([1, 2], ['nan', 1])),
    },
    'vecshift': {
        'worked': call(1, array([2, 2], [1, 3, 2, 4]), array([1, 2], [10, 12])),
        'column': call(1, array([2, 2], [1, 3, 2, 4]), array([2, 1], [10, 12])),
        'one_column': call(0, array([3, 1], [1, 2, 3]), scalar(7)),
        'specials': call(1, array([2, 3], ['nan', '-0', 'inf', '-inf', 'denorm', 1]),
                         array([1, 3], ['-0', '-inf', 'nan'])),
        'empty_rows': call(1, array([0, 3]), array([1, 3], [1, 2, 3])),
        'empty_cols': call(1, array([3, 0]), array([1, 0])),
        'empty_v': call(1, array([3, 0]), array([0, 0])),
        'mismatch': call(1, array([2, 3], fill=1), array([1, 2], [1, 2])),
        'not_vector': call(1, array([2, 6], fill=1), array([2, 3], fill=1)),
        'three_d': call(1, array([2, 2, 2], fill=1), array([1, 2], [1, 2])),
        'single': call(1, array([2, 2], cls='single'), array([1, 2], [1, 2])),
        'three_inputs': call(1, array([2, 2], fill=1), array([1, 2], [1, 2]), scalar(1)),
        'two_outputs': call(2, array([2, 2], fill=1), array([1, 2], [1, 2])),
        'wide_x': call(1, array([2**32 + 1, 1], fill=1), scalar(2)),
    },
    'tilemerge': {
        'worked': call(2, T33, array([1, 2], [3, 3]), array([1, 2], [2, 2])),
        'step': call(2, array([4, 1], [1, 2, 4, 5]), array([1, 2], [3, 3]), array([1, 2], [2, 2]),
                     array([1, 2], [2, 2])),
        'three_d': call(2, array([2, 4], list(range(1, 9))), array([1, 3], [2, 2, 2]),
                        array([1, 3], [1, 1, 2])),
        'flat_third': call(1, array([1, 4], [1, 2, 3, 4]), array([1, 3], [2, 2, 1]),
                           array([1, 3], [1, 1, 1])),
        'rounding': call(1, array([6, 2], fill=1), array([2, 1], [3, 4]),
                         array([1, 2], ['2.99', '1.99']), array([1, 2], [1, '2.5'])),
        'no_output': call(0, T33, array([1, 2], [3, 3]), array([1, 2], [2, 2])),
        'specials': call(2, array([2, 2], ['nan', '-nan', 'inf', '-inf']), array([1, 2], [2, 3]),
                         array([1, 2], [2, 1]), array([1, 2], [1, 2])),
        'signed_zeros': call(2, array([1, 4], ['-0', '-0', 0, '-0']), array([1, 2], [2, 2]),
                             array([1, 2], [1, 1])),
        'wrong_t': call(1, array([4, 3], fill=1), array([1, 2], [3, 3]), array([1, 2], [2, 2])),
        'block_too_large': call(1, array([16, 1], fill=1), array([1, 2], [3, 3]),
                                array([1, 2], [4, 4])),
        'size_fraction': call(1, T33, array([1, 2], ['2.5', 3]), array([1, 2], [2, 2])),
        'size_negative': call(1, T33, array([1, 2], [-1, 3]), array([1, 2], [2, 2])),
        'size_nan': call(1, T33, array([1, 2], ['nan', 3]), array([1, 2], [2, 2])),
        'size_four': call(1, T33, array([1, 4], [3, 3, 1, 1]), array([1, 2], [2, 2])),
        'size_zero': call(1, array([1, 0]), array([1, 2], [0, 3]), array([1, 2], [1, 1])),
        'step_zero': call(1, T33, array([1, 2], [3, 3]), array([1, 2], [2, 2]),
                          array([1, 2], [0, 1])),
        'block_three': call(1, T33, array([1, 2], [3, 3]), array([1, 3], [2, 2, 1])),
        't_3d': call(1, array([2, 2, 2], fill=1), array([1, 2], [3, 3]), array([1, 2], [2, 2])),
        't_sparse': call(1, sparse(4, 4, 2), array([1, 2], [3, 3]), array([1, 2], [2, 2])),
        't_single': call(1, array([4, 4], cls='single'), array([1, 2], [3, 3]),
                         array([1, 2], [2, 2])),
        't_complex': call(1, array([1, 1], [1], imag=[1]), array([1, 2], [1, 1]),
                          array([1, 2], [1, 1])),
        'three_outputs': call(3, T33, array([1, 2], [3, 3]), array([1, 2], [2, 2])),
        'two_inputs': call(1, T33, array([1, 2], [3, 3])),
        'wide_t': call(1, array([1, 2**31]), array([1, 2], [1, 1]), array([1, 2], [1, 1])),
    },
    'tileadd': {
        'worked_ones': call(1, array([2, 2], fill=1), scalar(1), scalar(0), array([1, 2], [3, 3])),
        'worked_weights': call(2, array([2, 2, 2], [1, 3, 2, 4, 10, 30, 20, 40]),
                               array([1, 2], [0, 1]), array([1, 2], [0, 1]),
                               array([1, 2], [3, 3]), array([1, 2], [1, '0.5'])),
        'one_weight': call(2, array([2, 2, 3], fill=2), array([3, 1], [0, 1, 0]),
                           array([1, 3], [1, 1, 1]), array([1, 2], [3, 3]), scalar('-0.5')),
        'repeated': call(2, array([1, 2, 4], [1, 2, 3, 4, 5, 6, 7, 8]), array([2, 2], fill=0),
                         array([2, 2], fill=0), array([1, 2], [1, 2])),
        'specials': call(2, array([2, 1, 3], ['nan', '-nan', 'inf', '-inf', '-0', 'denorm']),
                         array([1, 3], [0, 0, 1]), array([1, 3], [0, 0, 0]), array([1, 2], [3, 1]),
                         array([1, 3], ['inf', 0, 'nan'])),
        'no_blocks': call(2, array([2, 2, 0]), array([0, 0]), array([1, 0]), array([1, 2], [2, 2])),
        'empty_block': call(2, array([0, 2, 2]), array([1, 2], [3, 0]), array([1, 2], [1, 0]),
                            array([1, 2], [3, 3])),
        'no_output': call(0, array([2, 2], fill=1), scalar(0), scalar(0), array([1, 2], [2, 2])),
        'not_fit': call(1, array([2, 2, 2], fill=1), array([1, 2], [0, 2]),
                        array([1, 2], [0, 0]), array([1, 2], [3, 3])),
        'fraction': call(1, array([2, 2], fill=1), scalar('0.5'), scalar(0), array([1, 2], [3, 3])),
        'negative': call(1, array([2, 2], fill=1), scalar(-1), scalar(0), array([1, 2], [3, 3])),
        'minus_zero': call(1, array([2, 2], fill=1), scalar('-0'), scalar('-0'),
                           array([1, 2], [2, 2])),
        'nan_offset': call(1, array([2, 2], fill=1), scalar(0), scalar('nan'),
                           array([1, 2], [3, 3])),
        'rows_count': call(1, array([2, 2, 2], fill=1), scalar(0), array([1, 2], [0, 0]),
                           array([1, 2], [3, 3])),
        'cols_count': call(1, array([2, 2, 2], fill=1), array([1, 2], [0, 0]), scalar(0),
                           array([1, 2], [3, 3])),
        'weights_count': call(1, array([2, 2, 3], fill=1), array([1, 3], [0, 0, 0]),
                              array([1, 3], [0, 0, 0]), array([1, 2], [3, 3]),
                              array([1, 2], [1, 1])),
        'size_three': call(1, array([2, 2], fill=1), scalar(0), scalar(0),
                           array([1, 3], [3, 3, 1])),
        'size_fraction': call(1, array([2, 2], fill=1), scalar(0), scalar(0),
                              array([1, 2], ['2.5', 3])),
        'b_4d': call(1, array([1, 1, 1, 2], fill=1), array([1, 2], [0, 0]), array([1, 2], [0, 0]),
                     array([1, 2], [2, 2])),
        'b_sparse': call(1, sparse(2, 2, 1), scalar(0), scalar(0), array([1, 2], [2, 2])),
        'b_int8': call(1, array([2, 2], cls='int8'), scalar(0), scalar(0), array([1, 2], [2, 2])),
        'r_complex': call(1, array([2, 2], fill=1), array([1, 1], [0], imag=[1]), scalar(0),
                          array([1, 2], [2, 2])),
        'three_outputs': call(3, array([2, 2], fill=1), scalar(0), scalar(0),
                              array([1, 2], [2, 2])),
        'three_inputs': call(1, array([2, 2], fill=1), scalar(0), scalar(0)),
        'wide_r': call(1, array([1, 1, 0]), array([2**31, 0]), array([1, 0]),
                       array([1, 2], [2, 2])),
    },
    'simgroup': {
        'worked': group(3, X34, scalar(1), scalar(1), scalar(2), scalar(1), scalar(3)),
        'worked_avx2': group(3, X34, scalar(1), scalar(1), scalar(2), scalar(1), scalar(3),
                             avx2=True),
        'grid': group(3, TIES, row(0, 2, 4, 0, 2, 4), row(0, 0, 0, 4, 4, 4), scalar(2),
                      scalar(2), scalar(6)),
        'grid_threads': group(3, TIES, row(0, 2, 4, 0, 2, 4), row(0, 0, 0, 4, 4, 4), scalar(2),
                              scalar(2), scalar(6), scalar(3)),
        'rectangular': group(2, TIES, array([2, 2], [0, 5, 3, 1]), array([2, 2], [0, 4, 1, 2]),
                             row(1, 2), row(2, 1), scalar(40), scalar(2)),
        'clamp_corner': group(3, X34, row(0, 1), row(0, 2), scalar(2), scalar(0), scalar(9)),
        'beyond_image': group(3, TIES, row(5, 0), row(5, 0), scalar(1), scalar(1000),
                              scalar(100), scalar(16)),
        'whole_x': group(3, X34, scalar(0), scalar(0), row(3, 4), scalar(2), scalar(1)),
        'one_by_one': group(3, SPECIAL_X, row(0, 3, 1), row(3, 0, 2), scalar(1), scalar(1),
                            scalar(9), scalar(2)),
        'specials': group(3, SPECIAL_X, row(1, 0), row(1, 2), scalar(2), scalar(2), scalar(9)),
        'no_references': group(3, X34, array([0, 0]), array([1, 0]), scalar(2), scalar(1),
                               scalar(5)),
        'no_output': group(0, X34, scalar(1), scalar(1), scalar(2), scalar(1), scalar(3)),
        'minus_zero': group(1, X34, scalar('-0'), scalar('-0'), scalar(2), scalar(1), scalar(2)),
        'many_threads': group(1, TIES, row(0, 1, 2, 3, 4), row(4, 3, 2, 1, 0), scalar(2),
                              scalar(1), scalar(4), scalar('2^31-1')),
        'env_good': group(3, TIES, row(0, 1, 2), row(0, 1, 2), scalar(2), scalar(1), scalar(4),
                          env='2'),
        'env_huge': group(3, TIES, row(0, 1, 2), row(0, 1, 2), scalar(2), scalar(1), scalar(4),
                          env='2147483648'),
        'env_bad': group(3, TIES, row(0, 1, 2), row(0, 1, 2), scalar(2), scalar(1), scalar(4),
                         env='-1'),
        'env_text': group(1, TIES, row(0, 1), row(0, 1), scalar(2), scalar(1), scalar(4),
                          env='abc'),
        'five_inputs': group(1, X34, scalar(1), scalar(1), scalar(2), scalar(1)),
        'four_outputs': group(4, X34, scalar(1), scalar(1), scalar(2), scalar(1), scalar(3)),
        'x_3d': group(1, array([2, 2, 2], fill=1), scalar(0), scalar(0), scalar(1), scalar(1),
                      scalar(1)),
        'x_complex': group(1, array([2, 2], [1] * 4, imag=[1] * 4), scalar(0), scalar(0),
                           scalar(1), scalar(1), scalar(1)),
        'x_sparse': group(1, sparse(3, 3, 1), scalar(0), scalar(0), scalar(1), scalar(1),
                          scalar(1)),
        'x_wide': group(1, array([1, 2**32 + 1], fill=1), scalar(0), scalar(0), scalar(1),
                        scalar(1), scalar(1)),
        'x_wide_refused': host_refuses(group(1, array([2**31 + 1, 1], fill=1), scalar(0),
                                             scalar(0), scalar(1), scalar(1), scalar(1)), 3),
        'block_zero': group(1, X34, scalar(0), scalar(0), scalar(0), scalar(1), scalar(1)),
        'block_fraction': group(1, X34, scalar(0), scalar(0), row(2, '2.5'), scalar(1),
                                scalar(1)),
        'block_three': group(1, X34, scalar(0), scalar(0), row(1, 1, 1), scalar(1), scalar(1)),
        'block_too_large': group(1, X34, scalar(0), scalar(0), row(4, 1), scalar(1), scalar(1)),
        'r_int32': group(1, X34, array([1, 1], cls='int32'), scalar(0), scalar(1), scalar(1),
                         scalar(1)),
        'c_cell': group(1, X34, scalar(0), array([1, 1], cls='cell'), scalar(1), scalar(1),
                        scalar(1)),
        'rc_counts': group(1, X34, row(0, 1), scalar(0), scalar(1), scalar(1), scalar(1)),
        'too_many_references': group(1, X34, array([2**31, 1], fill=0), array([2**31, 1], fill=0),
                                     scalar(1), scalar(1), scalar(1)),
        'threads_2_31': group(1, X34, scalar(1), scalar(1), scalar(2), scalar(1), scalar(3),
                             scalar('2^31')),
        'radius_negative': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(-1), scalar(1)),
        'radius_nan': group(1, X34, scalar(0), scalar(0), scalar(1), row(1, 'nan'), scalar(1)),
        'n2_zero': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar(0)),
        'n2_fraction': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar('2.5')),
        'n2_inf': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar('inf')),
        'n2_two': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), row(1, 2)),
        'threads_zero': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar(1),
                              scalar(0)),
        'threads_nan': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar(1),
                             scalar('nan')),
        'threads_inf': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar(1),
                             scalar('inf')),
        'threads_fraction': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar(1),
                                  scalar('1.99')),
        'threads_huge': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar(1),
                              scalar('1e39')),
        'threads_int32': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar(1),
                               array([1, 1], cls='int32')),
        'threads_cell': group(1, X34, scalar(0), scalar(0), scalar(1), scalar(1), scalar(1),
                              array([1, 1], cls='cell')),
        'reference_outside': group(1, X34, row(0, 2), row(0, 0), scalar(2), scalar(1), scalar(1)),
        'reference_fraction': group(1, X34, row(0, 1, '0.5'), row(0, 1, 0), scalar(1),
                                    scalar(1), scalar(1)),
        'reference_nan': group(1, X34, row(0, 0), row(0, 'nan'), scalar(1), scalar(1),
                               scalar(1)),
        'reference_negative': group(1, X34, scalar(-1), scalar(0), scalar(1), scalar(1),
                                    scalar(1)),
        'window_too_large': group(1, array([65536, 65536], fill=0), scalar(32768),
                                  scalar(32768), scalar(1), scalar(32768), scalar(1)),
    },
    'tilepick': {
        'worked': call(1, X34, row(1, 0), row(1, 2), row(2, 2)),
        'square': call(1, SPECIAL_X, row(0, 2, 0), row(0, 2, 2), scalar(2)),
        'repeated': call(0, TIES, array([2, 2], fill=1), array([2, 2], fill=3), row(3, 2)),
        'one_block': call(1, X34, scalar(0), scalar(0), row(3, 4)),
        'no_blocks': call(1, X34, array([0, 0]), array([1, 0]), scalar(2)),
        'minus_zero': call(1, X34, scalar('-0'), scalar('-0'), scalar(1)),
        'three_inputs': call(1, X34, scalar(0), scalar(0)),
        'two_outputs': call(2, X34, scalar(0), scalar(0), scalar(1)),
        'x_3d': call(1, array([2, 2, 2], fill=1), scalar(0), scalar(0), scalar(1)),
        'x_single': call(1, array([2, 2], cls='single'), scalar(0), scalar(0), scalar(1)),
        'x_wide': call(1, array([2**32 + 1, 1], fill=1), scalar(0), scalar(0), scalar(1)),
        'r_complex': call(1, X34, array([1, 1], [0], imag=[1]), scalar(0), scalar(1)),
        'c_logical': call(1, X34, scalar(0), array([1, 1], cls='logical'), scalar(1)),
        'rc_counts': call(1, X34, row(0, 1), scalar(0), scalar(1)),
        'too_many_blocks': call(1, X34, array([2**31, 1], fill=0), array([2**31, 1], fill=0),
                                scalar(1)),
        'x_wide_refused': host_refuses(call(1, array([1, 2**31 + 1], fill=1), scalar(0),
                                            scalar(0), scalar(1)), 2),
        'block_nan': call(1, X34, scalar(0), scalar(0), scalar('nan')),
        'block_empty': call(1, X34, scalar(0), scalar(0), array([1, 0])),
        'block_too_large': call(1, X34, scalar(0), scalar(0), row(1, 5)),
        'block_outside': call(1, X34, row(0, 0, 2), row(0, 3, 0), row(2, 2)),
        'block_fraction': call(1, X34, row(0, '0.5'), row(0, 0), scalar(1)),
        'block_inf': call(1, X34, scalar(0), scalar('inf'), scalar(1)),
    },
}

KNOWN = {
    'simscan': {
        'ref_rows_low_bits': call(3, array([2**32 + 3, 1], fill=1), array([5, 5], fill=1),
                                  scalar(3), scalar(0)),
        'window_rows_low_bits': call(3, scalar(1), array([2**32 + 2, 1], fill=1), scalar(3),
                                     scalar(0)),
        'ref_cols_overflow': call(3, array([1, 2**31 + 1], fill=1), array([2, 2], fill=1),
                                  scalar(1), scalar(0)),
        'ref_rows_negative': call(3, array([2**31 + 40, 1], fill=1), scalar(1), scalar(1),
                                  scalar(0)),
        'null_base': call(3, array([15, 0]), array([15, 0]), scalar(0), array([15, 0])),
        'blockless_slow': call(3, array([2**18, 0]), array([2**19, 0]), scalar(1), scalar(0)),
        'row_walk': call(3, array([2, 2], fill=1), array([2**31 - 2, 0]), scalar(1), scalar(0)),
    },
    'stackrank': {
        'slices_low_bits': call(1, scalar(1), array([1, 1, 2**32 + 1], fill=1), scalar(5),
                                scalar(0)),
        'slices_negative': call(1, scalar(1), array([1, 1, 2**31], fill=1), scalar(5),
                                scalar(0)),
        'ref_rows_negative': call(1, array([2**31, 1, 2], fill=1), scalar(1), scalar(1),
                                  scalar(0)),
        'blockless_slow': call(1, array([2**31 - 1, 0]), array([1, 1, 64], fill=1), scalar(5),
                               scalar(0)),
    },
    'tilestrip': {
        'cols_low_bits': call(1, array([1, 2**32 + 3], fill=1), array([1, 2], [1, 1]),
                              array([1, 2], [845, 501])),
        'rows_low_bits': call(1, array([2**32 + 5, 1], fill=1), array([1, 2], [3, 1])),
        'rows_negative': call(1, array([2**31 + 40, 2], fill=1), array([1, 2], [2, 2])),
    },
    'vecshift': {
        'v_wide_empty': call(1, array([3, 0]), array([1, 2**31, 0])),
    },
    'tileadd': {
        'blockless_null_base': call(2, array([0, 0, 2]), array([1, 2], [3, 0]),
                                    array([1, 2], [0, 0]), array([1, 2], [3, 0])),
    },
}

here = os.path.dirname(os.path.abspath(__file__))
for folder, table in (('corpus', SEEDS), ('known', KNOWN)):
    for module, seeds in table.items():
        os.makedirs(os.path.join(here, folder, module), exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(here, folder, module, name), 'wb') as f:
                f.write(data)
