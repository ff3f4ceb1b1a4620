#!/usr/bin/env python3
"""Hostile documents through the program, and through the conversion with
the site options that grow output the most.

Every document is a shape drawn at two sizes, n and 4n, with n set so that
the smaller run takes some tens of milliseconds of processor time. Each run
at these sizes must give exit status 0, nothing on standard error, a result,
at most 32n + 256 KiB of output and peak memory within 48n + 64 MiB.

From n to 4n output, memory and time grow about four times when they are
linear in the input, and sixteen times when quadratic. Output is a count of
bytes, the same on every run: more than five times fails. Memory and time
are counted above what an empty document takes, with small figures raised to
a floor (4 MiB, 10 ms), and they vary with what else the machine does: on
a busy shared machine one run of a document can take 1.7 times as long as
another. So they are measured in a way that noise cannot fake:
- the two sizes are run by turns, three times, and each is judged on its
  smallest time and peak (noise only adds); the larger one sits out once its
  figures are plainly linear;
- a figure that grew more than SUSPECT (6) times from n to 4n only makes the
  shape a suspect: the shape is drawn again at 16n, 4n and 16n are run by
  turns up to five times, and the shape fails if the figure grew more than
  LIMIT (9) times again. Linear work stays near 4 at every step (the
  heading ids near 5), quadratic work near 16 at every step: 9 lies halfway
  between 5 and 16 in ratio, and a slow spell does not fall on all the larger
  runs of both steps.
Before the shapes, the measure shows it still catches what it is for: the
test-only filter quadratic.py, whose time is quadratic in its input, goes
through the same checks, and the suite fails unless its time, and only its
time, is found to grow too much.

Given the test tool render_with (the conversion with site options through
the C interface), every shape runs again through it with the options that
add the most to each construct (GROWING_OPTIONS: footnotes and heading ids
under a 32-byte id prefix, every link in a new tab with all six rel tokens,
images through a 100-byte proxy), and so do shapes aimed at those options
(option_shapes), under the same bounds: the output bound holds under every
option.

Usage: tests/hostile/run.py PROGRAM [RENDER_WITH] [--only NAME-SUBSTRING]
Prints one line per shape: its two sizes, the output and the smallest time
and peak of the larger run, the growth of output, memory and time from n to
4n and, for a suspect, of memory and time from 4n to 16n.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

KB = 1 << 10
MB = 1 << 20

RUNS = 3  # turns at running n and 4n, and the least runs of the smaller
CONFIRM_TURNS = 5  # the most turns at running 4n and 16n
OUTPUT_LIMIT = 5.0  # output growth from n to 4n
SUSPECT = 6.0  # memory or time growth from n to 4n that calls for 16n
LIMIT = 9.0  # memory or time growth from 4n to 16n that fails
TIME_FLOOR = 0.010  # seconds above the empty document's
MEMORY_FLOOR = 4 * MB  # bytes above the empty document's peak
HIGH_BYTES = bytes(b | 0x80 for b in range(256))  # a table for translate


def output_bound(n):
    return 32 * n + 256 * KB


def memory_bound(n):
    return 48 * n + 64 * MB


def reference_uses(form, s, where="line"):
    """One definition with a long destination and a long title, used many
    times in `form`, on one line, in list items, in quotes or in table
    cells."""
    definition = (b"[a]: /" + b"d" * (128_000 * s) + b' "' + b"t" * (32_000 * s)
                  + b'"\n\n')
    uses = 40_000 * s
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
    count = 800 * s
    definitions = b"".join(
        b"[r%d]: /%s 'title %d'\n" % (i, b"p" * 1000, i) for i in range(count))
    uses = b"".join(b"[x][r%d] ![r%d] [r%d] " % (i % count, i % count, i % count)
                    for i in range(count * 20))
    return definitions + b"\n" + uses + b"\n"


def wide_table(s, delimiter=b"---|", prefix=b"", indent=b""):
    """A header of many columns over many rows of one cell."""
    columns = 9600 * s
    rows = 48_000 * s
    header = prefix + b"|" + b"h|" * columns + b"\n"
    lines = indent + b"|" + delimiter * columns + b"\n" + (indent + b"|\n") * rows
    return header + lines


def table_in_list(s, delimiter=b"---|"):
    # A blank line and four spaces make the table a block of the item.
    return b"* item\n\n" + wide_table(s, delimiter, b"    ", b"    ")


def table_in_quote(s, delimiter=b":-:|"):
    columns = 9600 * s
    rows = 48_000 * s
    return (b"> |" + b"h|" * columns + b"\n> |" + delimiter * columns + b"\n"
            + b"> |\n" * rows)


def shapes():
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
    yield "MB on a single line", lambda s: (words * (s * 1280 * KB // len(words) + 1))[: s * 1280 * KB]
    yield "MB of triggers on one line", lambda s: b"*_~`[]()<>&:!^\\\"'" * (s * 40000)
    yield "nested quote markers", lambda s: b">" * (1_600_000 * s) + b" deep\n"
    yield "spaced quote markers", lambda s: b"> " * (800_000 * s) + b"deep\n"
    yield "quote lines deepening", lambda s: b"".join(
        b">" * (i % 40) + b" x\n" for i in range(100_000 * s))
    yield "nested links", lambda s: (b"[" * 20 + b"a" + b"](x)" * 20 + b" ") * (4000 * s)
    yield "[", lambda s: b"[" * (800_000 * s)
    yield "[a] (", lambda s: b"[a] (" * (200_000 * s)
    yield "![", lambda s: b"![" * (800_000 * s) + b"]"
    yield "*", lambda s: b"*a " * (100_000 * s)
    yield "**", lambda s: b"**a " * (100_000 * s)
    yield "~~", lambda s: b"~~a " * (100_000 * s)
    yield "`", lambda s: b"`a " * (400_000 * s)
    yield "<", lambda s: b"<a " * (400_000 * s)
    yield "http://", lambda s: b"http://x. " * (50_000 * s)
    yield "unclosed fences", lambda s: b"```\ncode\n" * (200_000 * s)
    yield "unclosed HTML blocks", lambda s: b"<div>\ntext\n" * (200_000 * s)
    yield "nested list items", lambda s: b"".join(
        b" " * (i % 60) + b"* item\n" for i in range(100_000 * s))
    yield "table rows", lambda s: b"a|b\n---|---\n" + b"1|2\n" * (50_000 * s)
    yield "reference definitions", lambda s: b"".join(
        b"[r%d]: /u%d 'T'\n[x][r%d]\n" % (i, i, i) for i in range(50_000 * s))
    # Bytes of every kind.
    yield "NUL bytes", lambda s: b"a\0b\0\0*c\0*\n" * (200_000 * s)
    yield "NUL bytes in addresses", lambda s: b"[a](/\0\0\0\0) ![b](\0\0?\0) " * (40_000 * s)
    yield "invalid UTF-8", lambda s: random.Random(1).randbytes(s * 8 * MB).translate(HIGH_BYTES)
    yield "every byte value", lambda s: bytes(range(256)) * (16 * KB * s)
    yield "random bytes", lambda s: random.Random(2).randbytes(s * 2 * MB)
    yield "CR-only line ends", lambda s: b"line *one*\rline two\r\r" * (100_000 * s)
    # Raw HTML for the sanitizer.
    yield "raw tags", lambda s: b"<b onclick=x>" * (200_000 * s)
    yield "open comments", lambda s: b"<!-- " * (400_000 * s)
    yield "one tag of many attributes", lambda s: b"<a " + b"b " * (500_000 * s) + b">"
    yield "one image of many empty attributes", lambda s: b"<img src=/ " + b"alt " * (200_000 * s) + b">"
    yield "character references", lambda s: b"&#0;&quot;&amp;&lt;&#x10FFFF;&NotEqualTilde; " * (160_000 * s)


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
    yield "references to one footnote", lambda s: b"[^a]" * (50_000 * s) + b"\n\n[^a]: note\n"
    yield "footnotes, each cited often", lambda s: (
        b"".join(b"[^%d][^%d][^%d]" % (i, i, i) for i in range(10_000 * s)) + b"\n\n"
        + b"".join(b"[^%d]: n\n" % i for i in range(10_000 * s)))
    yield "footnotes citing themselves", lambda s: (
        b"".join(b"[^%d]" % i for i in range(10_000 * s)) + b"\n\n"
        + b"".join(b"[^%d]: [^%d] [^%d]\n" % (i, i, i + 1) for i in range(10_000 * s)))
    yield "reference images, short address", lambda s: b"[a]: //x\n\n" + b"![a]" * (200_000 * s)
    yield "inline images to a host", lambda s: b"![](//x)" * (25_000 * s)
    yield "headings of the same text", lambda s: b"# a\n" * (50_000 * s)
    yield "headings meeting numbered ids", lambda s: b"# a\n# a-1\n# a-1-1\n" * (16_000 * s)
    yield "numbered ids, then their stem", lambda s: (
        b"".join(b"# a-%d\n" % i for i in range(20_000 * s)) + b"# a\n" * (20_000 * s))
    yield "in-page links", lambda s: b"[a](#x)" * (50_000 * s)
    yield "in-page reference links", lambda s: b"[a]: #x\n\n" + b"[a]x" * (100_000 * s)
    yield "links to a host", lambda s: b"[a]: //x\n\n" + b"[a]x" * (50_000 * s)
    yield "raw ids and links to them", lambda s: b'<b id="a">x</b><a href="#a">y</a>' * (40_000 * s)
    yield "fenced code with languages", lambda s: b"```c++\nx\n```\n" * (80_000 * s)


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


class Runs:
    """One document through the program, run as often as asked: every run is
    checked against the bounds, and the figures kept are the output's length
    and the smallest processor time and peak memory of the runs, each above
    what the empty document takes."""

    def __init__(self, program, doc):
        self.program = program
        self.doc = doc
        self.out = 0
        self.seconds = []
        self.peaks = []
        self.problems = []

    def run(self):
        status, out, err, seconds, peak = run(self.program.binary, self.doc, self.program.args)
        size = len(self.doc)
        found = []
        if status != 0:
            found.append("exit status %d at %d bytes" % (status, size))
        if err:
            found.append("standard error: %r" % err[:200])
        if not out:
            found.append("empty output at %d bytes" % size)
        if len(out) > output_bound(size):
            found.append("output %d bytes over %d" % (len(out), output_bound(size)))
        if peak > memory_bound(size):
            found.append("peak memory %d KB over %d KB" % (peak // KB, memory_bound(size) // KB))
        self.problems += [p for p in found if p not in self.problems]
        self.out = len(out)
        self.seconds.append(max(seconds - self.program.empty_seconds, 0.0))
        self.peaks.append(max(peak - self.program.empty_peak, 0))

    @property
    def time(self):
        return min(self.seconds)

    @property
    def memory(self):
        return min(self.peaks)


class Program:
    """A program and its arguments, with the time and peak memory it takes
    for an empty document (the fastest of RUNS runs)."""

    def __init__(self, binary, args=()):
        self.binary = binary
        self.args = list(args)
        self.empty_seconds = self.empty_peak = 0
        empty = Runs(self, b"")
        for _ in range(RUNS):
            empty.run()
        self.empty_seconds = empty.time
        self.empty_peak = empty.memory


def growth(small, large, floor):
    return max(large, floor) / max(small, floor)


def measured_growth(small, large):
    """Memory and time growth from one Runs to a larger one."""
    return {"memory": growth(small.memory, large.memory, MEMORY_FLOOR),
            "time": growth(small.time, large.time, TIME_FLOOR)}


def measure(small, large, limit, turns):
    """Runs the two documents by turns, the smaller first, so that a busy
    spell of the machine falls on both, for at most `turns` turns. The larger
    one sits out once the figures grew at most `limit` times, as more runs
    could only lower them; the smaller one runs RUNS times at least, as a
    slow run of it would hide growth. Returns the growth factors."""
    def over():
        return max(measured_growth(small, large).values()) > limit

    for _ in range(turns):
        if len(small.seconds) >= RUNS and not over():
            break
        small.run()
        if not large.seconds or over():
            large.run()
    while over() and len(large.seconds) < turns:
        large.run()
    return measured_growth(small, large)


def check(program, name, make):
    """Runs one shape at n and 4n and, when its memory or time grew more
    than SUSPECT times, at 4n again and 16n; prints its line and returns its
    problems."""
    small, large = Runs(program, make(1)), Runs(program, make(4))
    first = measure(small, large, SUSPECT, RUNS)
    second = None
    if max(first.values()) > SUSPECT:
        # The larger size runs afresh beside 16n: its best runs so far may
        # date from a quieter spell than the one 16n meets. These runs only
        # measure growth; what each run must give is judged at n and 4n,
        # whether or not noise made the shape a suspect.
        second = measure(Runs(program, large.doc), Runs(program, make(16)), LIMIT, CONFIRM_TURNS)
    problems = small.problems + [p for p in large.problems if p not in small.problems]
    out_growth = growth(small.out, large.out, 1)
    if out_growth > OUTPUT_LIMIT:
        problems.append("output grew %.1f times" % out_growth)
    for what in ("memory", "time"):
        if first[what] > SUSPECT and second[what] > LIMIT:
            problems.append("%s grew %.1f times, then %.1f times at 16n" % (
                what, first[what], second[what]))
    again = " 16n x%.1f x%.1f" % (second["memory"], second["time"]) if second else ""
    print("%-32s %8d/%8d bytes %10d out %6.3f s %7d KB  x%.1f x%.1f x%.1f%s  %s" % (
        name, len(small.doc), len(large.doc), large.out, large.time,
        (large.memory + program.empty_peak) // KB, out_growth, first["memory"], first["time"],
        again, "FAIL " + "; ".join(problems) if problems else "ok"), flush=True)
    return problems


QUADRATIC = "quadratic filter (test-only)"


def quadratic_lines(s):
    return b"".join(b"line %d of the text\n" % i for i in range(700 * s))


def measure_catches_quadratic_time():
    """The test-only quadratic filter through the same check: its time must
    be found to grow too much, and nothing else. Returns whether it was."""
    quadratic = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quadratic.py")
    problems = check(Program(sys.executable, ["-I", "-S", quadratic]), QUADRATIC, quadratic_lines)
    caught = len(problems) == 1 and problems[0].startswith("time grew")
    print("-- the measure %s" % ("caught the quadratic filter, as it must" if caught else
                                 "did not single out the quadratic filter's time: it lost its teeth"),
          flush=True)
    return caught


def main():
    ap = argparse.ArgumentParser(
        description="Hostile documents through the program and, given "
                    "render_with, through the conversion with growing site options.")
    ap.add_argument("program", help="the quorbel_markdown program")
    ap.add_argument("render_with", nargs="?",
                    help="the test tool render_with (NAME=VALUE options, stdin to stdout)")
    ap.add_argument("--only", metavar="NAME-SUBSTRING",
                    help="run only the shapes whose name holds this (\"quadratic\": only the "
                         "measure's own check)")
    args = ap.parse_args()

    failures = 0
    if not args.only or args.only in QUADRATIC:
        failures += not measure_catches_quadratic_time()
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
    for binary, options, shape_list in runs:
        chosen = [(name, make) for name, make in shape_list if not args.only or args.only in name]
        if not chosen:
            continue
        if options:
            print("-- through %s with %s" % (os.path.basename(binary), " ".join(
                o.split("=")[0] for o in options)), flush=True)
        program = Program(binary, options)
        for name, make in chosen:
            failures += bool(check(program, name, make))
    if failures:
        print("%d hostile check(s) failed" % failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
