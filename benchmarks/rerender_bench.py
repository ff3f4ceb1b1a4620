#!/usr/bin/python3
"""Posts per second of the batch re-render, against a plain loop.

    benchmarks/rerender_bench.py CORPUS [--post-bytes N] [--runs N]

CORPUS is a directory of Markdown documents (*.md, searched recursively) or a
single document. The documents are cut into posts of consecutive paragraphs
(about --post-bytes each), written as JSON Lines, and converted four ways:

  render loop      render() over the posts' Markdown, nothing else
  line loop        the re-render's per-line work (JSON in, render, JSON out)
                   in a plain loop in this process, without Dask
  rerender -w 1    /usr/bin/python3 -m quorbel_markdown.rerender on a local cluster
  rerender -w 2    of 1 and of 2 worker processes

For the re-render, "run" counts the whole process (cluster start and stop
included) and "work" the time the tool itself reports for its partitions.
Runs with Debian's Python; the package comes from build/release/python when
that exists (or --package-dir), else from the installed copy.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD_PACKAGE = os.path.join(ROOT, "build", "release", "python")


def documents(corpus):
    if os.path.isfile(corpus):
        paths = [corpus]
    else:
        paths = sorted(os.path.join(d, n) for d, _, names in os.walk(corpus)
                       for n in names if n.endswith(".md"))
    for path in paths:
        with open(path, "rb") as f:
            yield f.read()


def posts(docs, post_bytes):
    """Runs of whole paragraphs of about `post_bytes`, in document order."""
    for doc in docs:
        run, size = [], 0
        for paragraph in doc.split(b"\n\n"):
            run.append(paragraph)
            size += len(paragraph) + 2
            if size >= post_bytes:
                yield b"\n\n".join(run)
                run, size = [], 0
        if run:
            yield b"\n\n".join(run)


def best(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def rerender(input_path, workers, scratch):
    out = tempfile.mkdtemp(dir=scratch)
    start = time.perf_counter()
    proc = subprocess.run([sys.executable, "-m", "quorbel_markdown.rerender",
                           input_path, out, "--workers", str(workers)],
                          stderr=subprocess.PIPE, text=True, cwd=scratch)
    wall = time.perf_counter() - start
    summary = proc.stderr.strip().splitlines()[-1]
    match = re.match(r"rerender: (\d+) posts, .* ([\d.]+) s, (\d+) posts/s", summary)
    if proc.returncode != 0 or not match:
        sys.exit("rerender failed (%d): %s" % (proc.returncode, proc.stderr))
    return wall, float(match.group(2)), int(match.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("corpus")
    parser.add_argument("--post-bytes", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3,
                        help="runs of each measurement; the best counts")
    parser.add_argument("--package-dir", default=BUILD_PACKAGE,
                        help="where to import the package from, when it exists "
                             "(default: %(default)s)")
    args = parser.parse_args()
    if os.path.isdir(os.path.join(args.package_dir, "quorbel_markdown")):
        sys.path.insert(0, os.path.abspath(args.package_dir))
        os.environ["PYTHONPATH"] = os.path.abspath(args.package_dir)
    import quorbel_markdown
    from quorbel_markdown._partitions import convert_line

    markdowns = [p.decode("utf-8", "surrogateescape")
                 for p in posts(documents(args.corpus), args.post_bytes)]
    if not markdowns:
        sys.exit("no documents in %s" % args.corpus)
    lines = [json.dumps({"id": i, "markdown": md}).encode()
             for i, md in enumerate(markdowns)]
    total = len(markdowns)
    size = sum(len(md.encode("utf-8", "surrogateescape")) for md in markdowns)
    print("quorbel_markdown %s, %d posts, %.1f MB of Markdown, %d cores"
          % (quorbel_markdown.__version__, total, size / 1e6, os.cpu_count()))

    render = quorbel_markdown.render
    seconds = best(args.runs, lambda: [render(md) for md in markdowns])
    print("%-14s %8.0f posts/s  %6.2f s" % ("render loop", total / seconds, seconds))
    seconds = best(args.runs, lambda: [convert_line(line) for line in lines])
    print("%-14s %8.0f posts/s  %6.2f s" % ("line loop", total / seconds, seconds))

    with tempfile.TemporaryDirectory() as scratch:
        input_path = os.path.join(scratch, "posts.jsonl")
        with open(input_path, "wb") as f:
            f.write(b"\n".join(lines) + b"\n")
        for workers in (1, 2):
            results = [rerender(input_path, workers, scratch) for _ in range(args.runs)]
            wall = min(r[0] for r in results)
            work = min(r[1] for r in results)
            assert all(r[2] == total for r in results)
            print("%-14s %8.0f posts/s  %6.2f s run, %8.0f posts/s  %6.2f s work"
                  % ("rerender -w %d" % workers, total / wall, wall, total / work, work))


if __name__ == "__main__":
    main()
