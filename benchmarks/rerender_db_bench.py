#!/usr/bin/python3
"""Rows per second of the re-render in a database, against the file mode.

    benchmarks/rerender_db_bench.py CORPUS [--posts N] [--post-bytes N] [--runs N]
                                    [--only sqlite|postgresql]

CORPUS is as for rerender_bench.py: Markdown documents cut into posts of
consecutive paragraphs (about --post-bytes each), taken in turn until there
are --posts of them (100,000). The same posts are then converted:

  render loop        render() over the posts' Markdown in this process
  files -w N         rerender INPUT.jsonl OUTPUT/ on a local cluster of N workers
  sqlite -w N        rerender --db sqlite:///... (a table of id, markdown, html)
  postgresql -w N    rerender --db postgresql://... on a server this script
                     starts (initdb into a temporary directory, Unix socket only)

for N = 1 and 2. "run" counts the whole process, cluster start included;
"work" is the time the tool reports for its tasks. Before each database run
every row's HTML is reset to NULL, so each run renders and writes every row.
"""

import argparse
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "python"))
from rerender_bench import BUILD_PACKAGE, best, documents, posts  # noqa: E402

SUMMARY = re.compile(r"rerender: (\d+) (?:posts|rows), .* ([\d.]+) s, (\d+) posts/s")


def run_tool(args, scratch):
    start = time.perf_counter()
    proc = subprocess.run([sys.executable, "-m", "quorbel_markdown.rerender", *args],
                          stderr=subprocess.PIPE, text=True, cwd=scratch,
                          env=dict(os.environ, XDG_STATE_HOME=scratch))
    wall = time.perf_counter() - start
    match = SUMMARY.match(proc.stderr.strip().splitlines()[-1] if proc.stderr.strip() else "")
    if proc.returncode != 0 or not match:
        sys.exit("rerender failed (%d): %s" % (proc.returncode, proc.stderr))
    return wall, float(match.group(2))


def report(label, total, results, baseline=None):
    wall = min(r[0] for r in results)
    work = min(r[1] for r in results)
    line = ("%-16s %8.0f rows/s  %6.2f s run, %8.0f rows/s  %6.2f s work"
            % (label, total / wall, wall, total / work, work))
    if baseline:
        line += "   %.2fx the file mode's run" % (wall / baseline)
    print(line, flush=True)
    return wall


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("corpus")
    parser.add_argument("--posts", type=int, default=100_000)
    parser.add_argument("--post-bytes", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=1,
                        help="runs of each measurement; the best counts")
    parser.add_argument("--only", choices=["sqlite", "postgresql"])
    parser.add_argument("--package-dir", default=BUILD_PACKAGE)
    args = parser.parse_args()
    if os.path.isdir(os.path.join(args.package_dir, "quorbel_markdown")):
        sys.path.insert(0, os.path.abspath(args.package_dir))
        os.environ["PYTHONPATH"] = os.path.abspath(args.package_dir)
    import quorbel_markdown

    pieces = [p.decode("utf-8", "replace").replace("\0", "")
              for p in posts(documents(args.corpus), args.post_bytes)]
    if not pieces:
        sys.exit("no documents in %s" % args.corpus)
    markdowns = [pieces[i % len(pieces)] for i in range(args.posts)]
    total = len(markdowns)
    size = sum(len(md.encode("utf-8")) for md in markdowns)
    print("quorbel_markdown %s, %d posts (%d distinct), %.1f MB of Markdown, %d cores"
          % (quorbel_markdown.__version__, total, len(pieces), size / 1e6, os.cpu_count()),
          flush=True)
    seconds = best(args.runs, lambda: [quorbel_markdown.render(md) for md in markdowns])
    print("%-16s %8.0f rows/s  %6.2f s" % ("render loop", total / seconds, seconds), flush=True)

    with tempfile.TemporaryDirectory() as scratch:
        input_path = os.path.join(scratch, "posts.jsonl")
        with open(input_path, "w", encoding="utf-8") as f:
            for i, md in enumerate(markdowns):
                f.write(json.dumps({"id": i, "markdown": md}) + "\n")
        file_wall = {}
        for workers in (1, 2):
            results = []
            for _ in range(args.runs):
                out = tempfile.mkdtemp(dir=scratch)
                results.append(run_tool([input_path, out, "--workers", str(workers)], scratch))
            file_wall[workers] = report("files -w %d" % workers, total, results)

        rows = [(i * 3 + 1, md) for i, md in enumerate(markdowns)]  # sparse ids
        if args.only in (None, "sqlite"):
            path = os.path.join(scratch, "site.db")
            conn = sqlite3.connect(path)
            conn.execute("CREATE TABLE posts (id INTEGER PRIMARY KEY, markdown TEXT, html TEXT)")
            conn.executemany("INSERT INTO posts VALUES (?, ?, NULL)", rows)
            conn.commit()
            for workers in (1, 2):
                results = []
                for _ in range(args.runs):
                    conn.execute("UPDATE posts SET html = NULL")
                    conn.commit()
                    results.append(run_tool(
                        ["--db", "sqlite:///" + path, "--table", "posts", "--id", "id",
                         "--source", "markdown", "--target", "html", "--workers", str(workers)],
                        scratch))
                report("sqlite -w %d" % workers, total, results, file_wall[workers])
            conn.close()

        if args.only in (None, "postgresql"):
            from test_rerender_db import PostgresServer
            import psycopg2
            server = PostgresServer()
            try:
                conn = psycopg2.connect(server.url)
                conn.autocommit = True
                cur = conn.cursor()
                cur.execute("CREATE TABLE posts (id BIGINT PRIMARY KEY, markdown TEXT, html TEXT)")
                from psycopg2.extras import execute_values
                execute_values(cur, "INSERT INTO posts VALUES %s",
                               [(i, md, None) for i, md in rows], page_size=2000)
                for workers in (1, 2):
                    results = []
                    for _ in range(args.runs):
                        cur.execute("UPDATE posts SET html = NULL")
                        cur.execute("VACUUM posts")
                        results.append(run_tool(
                            ["--db", server.url, "--table", "posts", "--id", "id",
                             "--source", "markdown", "--target", "html",
                             "--workers", str(workers)], scratch))
                    report("postgresql -w %d" % workers, total, results, file_wall[workers])
                conn.close()
            finally:
                server.stop()


if __name__ == "__main__":
    main()
