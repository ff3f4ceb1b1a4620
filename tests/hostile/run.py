#!/usr/bin/env python3
"""Hostile documents through the program, and through the conversion with
the site options that grow output the most.

Every document is a shape drawn at two sizes, n and 4n. Each run must give
exit status 0, nothing on standard error, a result, at most 32n + 256 KiB of
output and peak memory within 48n + 64 MiB. From the smaller run to the larger
one, output, memory and processor time may grow about four times, as the
input does; more than five times means work or output that is not linear in
the input, and fails. Memory is counted above what an empty document takes,
and small figures are raised to a noise floor first (4 MiB, 10 ms) so that a
millisecond of jitter cannot fail a shape. A shape whose time grew too much
is measured up to four more times and judged on its fastest runs: with the
options run the suite times twice as many shapes, and a busy machine now and
then slows one run of a pair by a fifth.

Given the test tool render_with (the conversion with site options through
the C interface), every shape runs again through it with the options that
add the most to each construct (GROWING_OPTIONS: footnotes and heading ids
under a 32-byte id prefix, every link in a new tab with all six rel tokens,
images through a 100-byte proxy), and so do shapes aimed at those options
(option_shapes), under the same bounds: the output bound holds under every
option.

Usage: tests/hostile/run.py PROGRAM [RENDER_WITH] [--only NAME-SUBSTRING]
Prints one line per shape: its two sizes, the figures of the larger run and
the three growth factors.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

KB = 1 << 10
MB = 1 << 20

GROWTH_LIMIT = 5.0
TIME_FLOOR = 0.010  # seconds
MEMORY_FLOOR = 4 * MB  # bytes above the empty document's peak


def output_bound(n):
    return 32 * n + 256 * KB


def memory_bound(n):
    return 48 * n + 64 * MB


def reference_uses(form, s, where="line"):
    """One definition with a long destination and a long title, used many
    times in `form`, on one line, in list items, in quotes or in table
    cells."""
    definition = (b"[a]: /" + b"d" * (8000 * s) + b' "' + b"t" * (2000 * s)
                  + b'"\n\n')
    uses = 2500 * s
    if where == "line":
        body = (form + b" ") * uses + b"\n"
    elif where == "list":
        body = (b"* " + (form + b" ") * 5 + b"\n") * (uses // 5)
    elif where == "quote":
        body = (b"> " + (form + b" ") * 5 + b"\n") * (uses // 5)
    elif where == "cells":
        body = b"h | h\n--- | ---\n" + (form + b" | " + form + b"\n") * (uses // 2)
    return definition + body


def many_references(s):
    """Many distinct definitions with long destinations, each used often."""
    count = 100 * s
    definitions = b"".join(
        b"[r%d]: /%s 'title %d'\n" % (i, b"p" * 1000, i) for i in range(count))
    uses = b"".join(b"[x][r%d] ![r%d] [r%d] " % (i % count, i % count, i % count)
                    for i in range(count * 20))
    return definitions + b"\n" + uses + b"\n"


def wide_table(s, delimiter=b"---|", prefix=b"", indent=b""):
    """A header of many columns over many rows of one cell."""
    columns = 600 * s
    rows = 3000 * s
    header = prefix + b"|" + b"h|" * columns + b"\n"
    lines = indent + b"|" + delimiter * columns + b"\n" + (indent + b"|\n") * rows
    return header + lines


def table_in_list(s, delimiter=b"---|"):
    # A blank line and four spaces make the table a block of the item.
    return b"* item\n\n" + wide_table(s, delimiter, b"    ", b"    ")


def table_in_quote(s, delimiter=b":-:|"):
    columns = 600 * s
    rows = 3000 * s
    return (b"> |" + b"h|" * columns + b"\n> |" + delimiter * columns + b"\n"
            + b"> |\n" * rows)


def shapes():
    rnd = random.Random(1234)
    words = b"lorem ipsum *dolor* sit_amet [consectetur] `adipiscing` elit -- "
    # Repeated text: reference expansion and table padding.
    yield "references as links", lambda s: reference_uses(b"[a]", s)
    yield "references as images", lambda s: reference_uses(b"![a]", s)
    yield "references collapsed", lambda s: reference_uses(b"[a][]", s)
    yield "references full", lambda s: reference_uses(b"[x][a]", s)
    yield "references in list items", lambda s: reference_uses(b"[a]", s, "list")
    yield "references in quotes", lambda s: reference_uses(b"![a]", s, "quote")
    yield "references in table cells", lambda s: reference_uses(b"[x][a]", s, "cells")
    yield "many references used often", many_references
    yield "wide header, short rows", wide_table
    yield "wide centred header, short rows", lambda s: wide_table(s, b":-:|")
    yield "wide right-aligned header", lambda s: wide_table(s, b"--:|")
    yield "wide header in a quote", table_in_quote
    yield "wide header in a list item", table_in_list
    yield "many small padded tables", lambda s: (
        b"|a|b|c|d|e|f|g|h|\n|:-:|:-:|:-:|:-:|:-:|:-:|:-:|:-:|\n|\n|\n\n" * (5000 * s))
    # Long lines, many openers, deep nesting.
    yield "MB on a single line", lambda s: (words * (s * 640 * KB // len(words) + 1))[: s * 640 * KB]
    yield "MB of triggers on one line", lambda s: b"*_~`[]()<>&:!^\\\"'" * (s * 40000)
    yield "nested quote markers", lambda s: b">" * (25_000 * s) + b" deep\n"
    yield "spaced quote markers", lambda s: b"> " * (25_000 * s) + b"deep\n"
    yield "quote lines deepening", lambda s: b"".join(
        b">" * (i % 40) + b" x\n" for i in range(25_000 * s))
    yield "nested links", lambda s: (b"[" * 20 + b"a" + b"](x)" * 20 + b" ") * (2000 * s)
    yield "[", lambda s: b"[" * (25_000 * s)
    yield "[a] (", lambda s: b"[a] (" * (25_000 * s)
    yield "![", lambda s: b"![" * (25_000 * s) + b"]"
    yield "*", lambda s: b"*a " * (25_000 * s)
    yield "**", lambda s: b"**a " * (25_000 * s)
    yield "~~", lambda s: b"~~a " * (25_000 * s)
    yield "`", lambda s: b"`a " * (25_000 * s)
    yield "<", lambda s: b"<a " * (25_000 * s)
    yield "http://", lambda s: b"http://x. " * (25_000 * s)
    yield "unclosed fences", lambda s: b"```\ncode\n" * (25_000 * s)
    yield "unclosed HTML blocks", lambda s: b"<div>\ntext\n" * (25_000 * s)
    yield "nested list items", lambda s: b"".join(
        b" " * (i % 60) + b"* item\n" for i in range(25_000 * s))
    yield "table rows", lambda s: b"a|b\n---|---\n" + b"1|2\n" * (25_000 * s)
    yield "reference definitions", lambda s: b"".join(
        b"[r%d]: /u%d 'T'\n[x][r%d]\n" % (i, i, i) for i in range(25_000 * s))
    # Bytes of every kind.
    yield "NUL bytes", lambda s: b"a\0b\0\0*c\0*\n" * (25_000 * s)
    yield "NUL bytes in addresses", lambda s: b"[a](/\0\0\0\0) ![b](\0\0?\0) " * (10_000 * s)
    yield "invalid UTF-8", lambda s: bytes(rnd.randrange(0x80, 0x100) for _ in range(s * 256 * KB))
    yield "every byte value", lambda s: bytes(range(256)) * (1024 * s)
    yield "random bytes", lambda s: bytes(rnd.randrange(0, 256) for _ in range(s * 256 * KB))
    yield "CR-only line ends", lambda s: b"line *one*\rline two\r\r" * (25_000 * s)
    # Raw HTML for the sanitizer.
    yield "raw tags", lambda s: b"<b onclick=x>" * (25_000 * s)
    yield "open comments", lambda s: b"<!-- " * (25_000 * s)
    yield "one tag of many attributes", lambda s: b"<a " + b"b " * (250_000 * s) + b">"
    yield "one image of many empty attributes", lambda s: b"<img src=/ " + b"alt " * (100_000 * s) + b">"
    yield "character references", lambda s: b"&#0;&quot;&amp;&lt;&#x10FFFF;&NotEqualTilde; " * (10_000 * s)


# The longest id prefix and image proxy the options take, and every rel
# token: what each footnote, heading, link and image can gain.
GROWING_OPTIONS = [
    "footnotes=true",
    "heading_ids=true",
    "id_prefix=" + "user-content-" + "x" * 19,
    "links_new_tab=true",
    "link_rel=nofollow noopener noreferrer ugc sponsored external",
    "image_proxy=https://images.example.org/proxy/" + "c" * 67,
    "image_proxy_key=a secret shared with the proxy",
    "code_language_class=true",
]
assert len(GROWING_OPTIONS[2]) == len("id_prefix=") + 32
assert len(GROWING_OPTIONS[5]) == len("image_proxy=") + 100


def option_shapes():
    """Shapes aimed at what the options add: each construct short in the
    input and as long as the options make it in the output."""
    yield "references to one footnote", lambda s: b"[^a]" * (25_000 * s) + b"\n\n[^a]: note\n"
    yield "footnotes, each cited often", lambda s: (
        b"".join(b"[^%d][^%d][^%d]" % (i, i, i) for i in range(5_000 * s)) + b"\n\n"
        + b"".join(b"[^%d]: n\n" % i for i in range(5_000 * s)))
    yield "footnotes citing themselves", lambda s: (
        b"".join(b"[^%d]" % i for i in range(5_000 * s)) + b"\n\n"
        + b"".join(b"[^%d]: [^%d] [^%d]\n" % (i, i, i + 1) for i in range(5_000 * s)))
    yield "reference images, short address", lambda s: b"[a]: //x\n\n" + b"![a]" * (25_000 * s)
    yield "inline images to a host", lambda s: b"![](//x)" * (25_000 * s)
    yield "headings of the same text", lambda s: b"# a\n" * (25_000 * s)
    yield "headings meeting numbered ids", lambda s: b"# a\n# a-1\n# a-1-1\n" * (8_000 * s)
    yield "numbered ids, then their stem", lambda s: (
        b"".join(b"# a-%d\n" % i for i in range(10_000 * s)) + b"# a\n" * (10_000 * s))
    yield "in-page links", lambda s: b"[a](#x)" * (25_000 * s)
    yield "in-page reference links", lambda s: b"[a]: #x\n\n" + b"[a]x" * (25_000 * s)
    yield "links to a host", lambda s: b"[a]: //x\n\n" + b"[a]x" * (25_000 * s)
    yield "raw ids and links to them", lambda s: b'<b id="a">x</b><a href="#a">y</a>' * (10_000 * s)
    yield "fenced code with languages", lambda s: b"```c++\nx\n```\n" * (10_000 * s)


def run(binary, doc, args=()):
    """Runs the program on `doc`, with `args`: (status, stdout, stderr,
    seconds of processor time, peak memory in bytes)."""
    with tempfile.TemporaryFile() as inp, tempfile.TemporaryFile() as out, \
            tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as peak:
        inp.write(doc)
        inp.seek(0)
        # /usr/bin/time reports the program's own peak: a process forked from
        # this one would start with the interpreter's peak as its own. The
        # processor time comes from wait4, to the microsecond.
        proc = subprocess.Popen(["/usr/bin/time", "-o", peak.name, "-f", "%M", binary, *args],
                                stdin=inp, stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        out.seek(0)
        err.seek(0)
        lines = peak.read().split()
        peak_kb = int(lines[-1]) if lines and lines[-1].isdigit() else -1
        return (os.waitstatus_to_exitcode(status), out.read(), err.read(),
                usage.ru_utime + usage.ru_stime, peak_kb * KB)


def growth(small, large, floor):
    return max(large, floor) / max(small, floor)


def check(binary, args, name, make, base_memory):
    """Runs one shape at both sizes; prints its line and returns whether it
    failed."""
    docs = (make(1), make(4))
    problems = []
    figures = []
    for doc in docs:
        status, out, err, seconds, peak = run(binary, doc, args)
        if status != 0:
            problems.append("exit status %d at %d bytes" % (status, len(doc)))
        if err:
            problems.append("standard error: %r" % err[:200])
        if not out:
            problems.append("empty output at %d bytes" % len(doc))
        if len(out) > output_bound(len(doc)):
            problems.append("output %d bytes over %d" % (len(out), output_bound(len(doc))))
        if peak > memory_bound(len(doc)):
            problems.append("peak memory %d KB over %d KB" % (peak // KB, memory_bound(len(doc)) // KB))
        figures.append([len(out), seconds, max(peak - base_memory, 0)])
    (out1, t1, m1), (out4, t4, m4) = figures
    time_growth = growth(t1, t4, TIME_FLOOR)
    for _ in range(4):
        if time_growth <= GROWTH_LIMIT:
            break
        t1 = min(t1, run(binary, docs[0], args)[3])
        t4 = min(t4, run(binary, docs[1], args)[3])
        time_growth = growth(t1, t4, TIME_FLOOR)
    out_growth = growth(out1, out4, 1)
    memory_growth = growth(m1, m4, MEMORY_FLOOR)
    for what, factor in (("output", out_growth), ("memory", memory_growth),
                         ("time", time_growth)):
        if factor > GROWTH_LIMIT:
            problems.append("%s grew %.1f times" % (what, factor))
    status = "FAIL " + "; ".join(problems) if problems else "ok"
    print("%-32s %8d/%8d bytes %10d out %6.2f s %7d KB  x%.1f x%.1f x%.1f  %s" % (
        name, len(docs[0]), len(docs[1]), out4, t4, (m4 + base_memory) // KB,
        out_growth, memory_growth, time_growth, status), flush=True)
    return bool(problems)


def main():
    ap = argparse.ArgumentParser(
        description="Hostile documents through the program and, given "
                    "render_with, through the conversion with growing site options.")
    ap.add_argument("program", help="the quorbel_markdown program")
    ap.add_argument("render_with", nargs="?",
                    help="the test tool render_with (NAME=VALUE options, stdin to stdout)")
    ap.add_argument("--only", metavar="NAME-SUBSTRING", help="run only the shapes whose name holds this")
    args = ap.parse_args()

    runs = [(args.program, [], list(shapes()))]
    if args.render_with:
        # The options must take effect, or the runs below prove nothing.
        sample = b"# T\n\n[a](http://x)[^n] ![i](http://x/i)\n\n[^n]: n\n"
        out = run(args.render_with, sample, GROWING_OPTIONS)[1]
        for mark in (b'id="user-content-xxxxxxxxxxxxxxxxxxxt"', b'target="_blank"', b"sponsored external",
                     b'src="https://images.example.org/proxy/', b'href="#user-content-'):
            if mark not in out:
                print("render_with did not apply the options: %r not in %r" % (mark, out[:300]))
                return 1
        runs.append((args.render_with, GROWING_OPTIONS, list(shapes()) + list(option_shapes())))
    failures = 0
    for binary, options, shape_list in runs:
        if options:
            print("-- through %s with %s" % (os.path.basename(binary), " ".join(
                o.split("=")[0] for o in options)), flush=True)
        base_memory = run(binary, b"", options)[4]
        for name, make in shape_list:
            if args.only and args.only not in name:
                continue
            failures += check(binary, options, name, make, base_memory)
    if failures:
        print("%d hostile shape(s) failed" % failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
