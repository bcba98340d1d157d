#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus (fuzz/corpus/<fuzzer>/) from the small cases below.

The committed files are the output of this script; rerun it after changing a case. Each file
follows the input layout described at the top of the fuzzer's source.
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Key alphabets (byte 0 of a sort input; bits 2-4 of a moves input).
TWO, EIGHT, BYTE, RAW, TOP = 0, 1, 2, 3, 4
SWAP_RANGE = 8


def sort_input(mode, lo, hi, keys):
    head = bytes([mode]) + struct.pack("<HH", lo, hi)
    if mode & 3 == RAW:
        return head + b"".join(struct.pack("<I", k) for k in keys)
    return head + bytes(keys)


def moves_input(op, alphabet, indices, keys):
    indices = list(indices) + [0] * (5 - len(indices))
    return bytes([op | alphabet << 2]) + struct.pack("<5H", *indices) + bytes(keys)


def sort_cases():
    rng = random.Random(6)
    yield "one_record", sort_input(BYTE, 0, 0, [7])
    yield "two_exchanged", sort_input(BYTE, 0, 1, [2, 1])
    yield "two_equal", sort_input(BYTE, 0, 1, [4, 4])
    yield "three", sort_input(BYTE, 0, 2, [3, 1, 2])
    yield "pivot_key_both_sides", sort_input(BYTE, 0, 4, [2, 1, 2, 1, 2])
    yield "descending_odd", sort_input(BYTE, 0, 4, [5, 4, 3, 2, 1])
    yield "descending_even", sort_input(BYTE, 0, 5, [6, 5, 4, 3, 2, 1])
    yield "unequal_blocks", sort_input(BYTE, 0, 6, [1, 2, 9, 5, 3, 4, 1])
    yield "two_runs", sort_input(EIGHT, 0, 15, [2] * 8 + [1] * 8)
    yield "all_equal", sort_input(TWO, 0, 23, [1] * 24)
    yield "sorted", sort_input(BYTE, 0, 39, sorted(rng.randrange(256) for _ in range(40)))
    yield "descending_33", sort_input(BYTE, 0, 32, list(range(200, 167, -1)))
    yield "top_bit", sort_input(BYTE | TOP, 0, 7, [0x81, 0x07, 0x80, 0x00, 0xFF, 0x01, 0x7F, 0x82])
    yield "raw_extremes", sort_input(RAW, 0, 5, [0xFFFFFFFF, 0, 0x80000000, 1, 0x7FFFFFFF, 0])
    yield "sub_range", sort_input(EIGHT, 3, 12, [rng.randrange(8) for _ in range(20)])
    yield "range_at_end", sort_input(BYTE, 10, 29, [rng.randrange(16) for _ in range(30)])
    yield "reversed_range", sort_input(BYTE | SWAP_RANGE, 2, 9, [rng.randrange(256) for _ in range(12)])
    yield "two_values_64", sort_input(TWO, 0, 63, [rng.randrange(2) for _ in range(64)])
    yield "eight_values_100", sort_input(EIGHT, 5, 94, [rng.randrange(8) for _ in range(100)])
    yield "bytes_200", sort_input(BYTE, 0, 199, [rng.randrange(256) for _ in range(200)])
    yield "top_bit_two_values", sort_input(TWO | TOP, 0, 47, [rng.choice([0, 1, 0x80, 0x81]) for _ in range(48)])


def moves_cases():
    rng = random.Random(7)
    LEFT, RIGHT, COLLECT_RIGHT, COLLECT_LEFT = 0, 1, 2, 3
    yield "left_chain_of_three", moves_input(LEFT, BYTE, [0, 5], [5, 7, 5, 9, 5, 3])
    yield "right_chain_of_three", moves_input(RIGHT, BYTE, [0, 5], [3, 5, 9, 5, 7, 5])
    yield "left_plain_exchange", moves_input(LEFT, BYTE, [1, 4], [9, 2, 3, 4, 5, 9])
    yield "right_plain_exchange", moves_input(RIGHT, BYTE, [1, 4], [9, 2, 3, 4, 5, 9])
    yield "left_rotation", moves_input(LEFT, BYTE, [0, 6], [4, 4, 4, 4, 4, 4, 1])
    yield "right_rotation", moves_input(RIGHT, BYTE, [0, 6], [1, 4, 4, 4, 4, 4, 4])
    yield "left_two_values", moves_input(LEFT, TWO, [3, 40], [rng.randrange(2) for _ in range(48)])
    yield "right_two_values", moves_input(RIGHT, TWO, [2, 45], [rng.randrange(2) for _ in range(48)])
    yield "left_top_bit", moves_input(LEFT, BYTE | TOP, [0, 9], [rng.choice([0x80, 0x00, 0x81]) for _ in range(10)])
    # collect_misplaced: indices sorted become lo, boundary, pos, hi (right) or lo, pos, boundary,
    # hi (left); the fifth is the other side's boundary.
    yield "collect_right_moves", moves_input(COLLECT_RIGHT, EIGHT, [0, 3, 9, 15, 1], [rng.randrange(8) for _ in range(16)])
    yield "collect_right_in_place", moves_input(COLLECT_RIGHT, EIGHT, [0, 5, 5, 15, 2], [rng.randrange(8) for _ in range(16)])
    yield "collect_right_at_hi", moves_input(COLLECT_RIGHT, EIGHT, [0, 15, 15, 15, 2], [rng.randrange(8) for _ in range(16)])
    yield "collect_left_moves", moves_input(COLLECT_LEFT, EIGHT, [0, 2, 11, 15, 14], [rng.randrange(8) for _ in range(16)])
    yield "collect_left_in_place", moves_input(COLLECT_LEFT, EIGHT, [1, 6, 6, 15, 14], [rng.randrange(8) for _ in range(16)])
    yield "collect_left_at_lo", moves_input(COLLECT_LEFT, EIGHT, [0, 0, 0, 15, 9], [rng.randrange(8) for _ in range(16)])
    yield "collect_right_two_values", moves_input(COLLECT_RIGHT, TWO, [4, 10, 50, 63, 0], [rng.randrange(2) for _ in range(64)])
    yield "collect_left_two_values", moves_input(COLLECT_LEFT, TWO, [4, 10, 50, 63, 60], [rng.randrange(2) for _ in range(64)])


def write(fuzzer, cases):
    out = os.path.join(HERE, "corpus", fuzzer)
    os.makedirs(out, exist_ok=True)
    for name, data in cases:
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


write("sort_fuzzer", sort_cases())
write("moves_fuzzer", moves_cases())
