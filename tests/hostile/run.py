#!/usr/bin/env python3
"""Hostile documents through the program: each must give exit status 0,
nothing on standard error, a result, and peak memory linear in its size.

Usage: tests/hostile/run.py PATH/TO/quorbel_markdown
Prints one line per document with its size, wall time and peak memory; the
times are for information only.
"""
import os
import random
import subprocess
import sys
import tempfile
import time

MB = 1 << 20


def documents():
    rnd = random.Random(1234)
    words = b"lorem ipsum *dolor* sit_amet [consectetur] `adipiscing` elit -- "
    yield "10 MB on a single line", (words * (10 * MB // len(words) + 1))[: 10 * MB]
    yield "10 MB of triggers on one line", (b"*_~`[]()<>&:!^\\\"'" * (10 * MB // 17))
    yield "100 000 nested quote markers", b">" * 100_000 + b" deep\n"
    yield "100 000 spaced quote markers", b"> " * 100_000 + b"deep\n"
    yield "100 000 quote lines deepening", b"".join(
        b">" * (i % 40) + b" x\n" for i in range(100_000))
    yield "100 000 [", b"[" * 100_000
    yield "100 000 [a] (", b"[a] (" * 100_000
    yield "100 000 ![", b"![" * 100_000 + b"]"
    yield "100 000 *", b"*a " * 100_000
    yield "100 000 **", b"**a " * 100_000
    yield "100 000 ~~", b"~~a " * 100_000
    yield "100 000 `", b"`a " * 100_000
    yield "100 000 <", b"<a " * 100_000
    yield "100 000 http://", b"http://x. " * 100_000
    yield "100 000 unclosed fences", b"```\ncode\n" * 100_000
    yield "100 000 unclosed HTML blocks", b"<div>\ntext\n" * 100_000
    yield "100 000 nested list items", b"".join(
        b" " * (i % 60) + b"* item\n" for i in range(100_000))
    yield "100 000 table rows", b"a|b\n---|---\n" + b"1|2\n" * 100_000
    yield "100 000 reference definitions", b"".join(
        b"[r%d]: /u%d 'T'\n[x][r%d]\n" % (i, i, i) for i in range(100_000))
    yield "NUL bytes", b"a\0b\0\0*c\0*\n" * 100_000
    yield "invalid UTF-8", bytes(rnd.randrange(0x80, 0x100) for _ in range(1 * MB))
    yield "every byte value", bytes(range(256)) * 4096
    yield "random bytes", bytes(rnd.randrange(0, 256) for _ in range(1 * MB))
    yield "CR-only line ends", b"line *one*\rline two\r\r" * 100_000
    yield "100 000 raw tags", b"<b onclick=x>" * 100_000
    yield "100 000 open comments", b"<!-- " * 100_000
    yield "one tag of a million attributes", b"<a " + b"b " * 1_000_000 + b">"


def main():
    binary = sys.argv[1]
    failures = 0
    for name, doc in documents():
        with tempfile.TemporaryFile() as inp:
            inp.write(doc)
            inp.seek(0)
            start = time.monotonic()
            # A guard against hangs only; speed is measured by benchmarks.
            proc = subprocess.run(
                ["/usr/bin/time", "-f", "%M", binary], stdin=inp,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
            elapsed = time.monotonic() - start
        err_lines = proc.stderr.decode("utf-8", "replace").strip().splitlines()
        peak_kb = int(err_lines[-1]) if err_lines and err_lines[-1].isdigit() else -1
        own_stderr = err_lines[:-1]
        limit_kb = (48 * len(doc)) // 1024 + 64 * 1024
        problems = []
        if proc.returncode != 0:
            problems.append("exit status %d" % proc.returncode)
        if own_stderr:
            problems.append("standard error: %r" % own_stderr[:3])
        if not proc.stdout:
            problems.append("empty output")
        if peak_kb < 0 or peak_kb > limit_kb:
            problems.append("peak memory %d KB over %d KB" % (peak_kb, limit_kb))
        status = "FAIL " + "; ".join(problems) if problems else "ok"
        print("%-34s %9d bytes %7.2f s %8d KB  %s" % (
            name, len(doc), elapsed, peak_kb, status), flush=True)
        failures += bool(problems)
    if failures:
        print("%d hostile document(s) failed" % failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
