#!/usr/bin/env python3
"""Writes the seed corpus fuzz/corpus/MODULE/NAME: a few worked calls and
refusals per module, in the byte format that fuzz/harness.cpp reads; and
fuzz/known/MODULE/NAME: the findings known on today's modules, which pass only
once those are mended (replayed by a PATCHMEX_FUZZ_KNOWN_FINDINGS build)."""
import os
import struct

# Values of the harness's special table, by index.
SPECIAL = {'nan': 0, '-nan': 1, 'inf': 2, '-inf': 3, '0': 4, '-0': 5, 'denorm': 6,
           '-1': 11, '0.5': 12, '-0.5': 13, '2^31': 14, '2.9': 18, '0.7': 19, '0.99': 20,
           '0.999': 21, '1.99': 22, '2.5': 23, '2.985': 24, '2.99': 25, '7.99': 27, '1e39': 29}
HUGE = [65536, 2**18, 2**19, 2**31 - 2, 2**31 - 1, 2**31, 2**31 + 1, 2**31 + 40, 2**32 - 1,
        2**32, 2**32 + 1, 2**32 + 2, 2**32 + 3, 2**32 + 5, 3 * 2**31, 2**33 + 1]
CLASS = {'double': 0, 'single': 9, 'int8': 10, 'uint8': 11, 'int32': 12, 'logical': 13}
SIZE = {'double': 8, 'single': 4, 'int8': 1, 'uint8': 1, 'int32': 4, 'logical': 1}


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
    kind = CLASS[cls] | (0x10 if imag is not None else 0) | (len(dims) << 5)
    out = bytes([kind]) + b''.join(extent(e) for e in dims)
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


W34 = array([3, 4], [1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12])
R2 = array([2, 2], [6, 10, 7, 11])
S3 = array([2, 2, 3], [1, 2, 3, 6, 1, 2, 3, 4, 2, 2, 3, 4])
X33 = array([3, 3], list(range(1, 10)))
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
