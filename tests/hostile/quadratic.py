#!/usr/bin/python3
"""Test-only: a filter that does work quadratic in its input, for run.py to
show that its measure still catches such a program.

For every line it writes the offset at which the line starts, found the slow
way: by adding up the lengths of all the lines before it, as a program that
keeps no running total would. Output and memory stay linear; only the time
is quadratic.
"""
import sys


def main():
    lengths = [len(line) for line in sys.stdin.buffer.read().split(b"\n")]
    offsets = []
    for i in range(len(lengths)):
        offset = 0
        for length in lengths[:i]:
            offset += length + 1
        offsets.append(b"%d\n" % offset)
    sys.stdout.buffer.write(b"".join(offsets))


if __name__ == "__main__":
    main()
