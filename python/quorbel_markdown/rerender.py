"""Re-renders a store of posts on a Dask cluster.

    python3 -m quorbel_markdown.rerender INPUT OUTPUT [--scheduler ADDRESS]

INPUT is a JSON Lines file, or a directory of `*.jsonl` files, with one post
per line: {"id": ..., "markdown": "..."}. OUTPUT, a directory, receives
{"id": ..., "html": "..."} lines, one file per input partition, in input order
within each. The HTML is what the quorbel_markdown program writes for the
post's Markdown encoded as UTF-8.

Without --scheduler a local cluster is started with one worker process per
core. With --scheduler the run uses an existing dask.distributed cluster whose
workers have this package installed and see INPUT and OUTPUT at the same
paths.

A second run into the same OUTPUT renders only the partitions that are not
complete. Malformed lines are reported with their file and line number and
skipped; the run goes on, and its exit status is then 1.

Exit status: 0 when every post was rendered, 1 when lines were malformed or a
partition failed, 2 when the run could not start (bad arguments, unreadable
input, an OUTPUT holding another split of the input, an unusable cluster).
"""

from __future__ import annotations

import argparse
import os
import sys
import time
from typing import Sequence, TextIO

from . import __version__
from ._partitions import (STATE_DIR, TEMP_SUFFIX, Partition, Result, completed,
                          library_version, render_partition, split_file)

DEFAULT_PARTITION_BYTES = 1 << 20


class UsageError(Exception):
    """The run cannot start; the message says why."""


def input_files(path: str) -> list[str]:
    """The JSON Lines files named by INPUT, in order."""
    if os.path.isdir(path):
        files = sorted(os.path.join(path, name) for name in os.listdir(path)
                       if name.endswith(".jsonl")
                       and os.path.isfile(os.path.join(path, name)))
        if not files:
            raise UsageError("%s holds no .jsonl file" % path)
        return files
    if os.path.isfile(path):
        return [path]
    raise UsageError("%s is neither a file nor a directory" % path)


def plan(files: Sequence[str], partition_bytes: int) -> list[Partition]:
    parts: list[Partition] = []
    for path in files:
        try:
            parts.extend(split_file(path, partition_bytes))
        except OSError as error:
            raise UsageError("cannot read %s: %s" % (path, error.strerror)) from error
    names = [p.name for p in parts]
    if len(set(names)) != len(names):
        raise UsageError("two input files share a name; their outputs would collide")
    return parts


def prepare_output(output: str, parts: Sequence[Partition]) -> None:
    """Creates OUTPUT, clears the temporary files of killed runs, and refuses
    an OUTPUT whose partitions belong to another split of the input."""
    try:
        os.makedirs(os.path.join(output, STATE_DIR), exist_ok=True)
    except OSError as error:
        raise UsageError("cannot create %s: %s" % (output, error.strerror)) from error
    state = os.path.join(output, STATE_DIR)
    for name in os.listdir(state):
        if name.endswith(TEMP_SUFFIX):
            os.remove(os.path.join(state, name))
    expected = {p.name for p in parts}
    strangers = sorted(name for name in os.listdir(output)
                       if name.endswith(".jsonl") and name not in expected)
    if strangers:
        raise UsageError(
            "%s holds %d output file(s) that are not partitions of this input, "
            "such as %s: another input or --partition-bytes wrote them; use the "
            "same options or an empty directory" % (output, len(strangers), strangers[0]))


def _duration(seconds: float) -> str:
    seconds = int(seconds + 0.5)
    return "%d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def _megabytes(n: int) -> str:
    return "%.1f MB" % (n / 1e6)


class Progress:
    """Done and total, rate and time left, on standard error: rewritten in
    place on a terminal, a line every few seconds otherwise."""

    def __init__(self, total_lines: int, stream: TextIO) -> None:
        self.total = total_lines
        self.done = 0
        self.done_now = 0
        self.posts_now = 0
        self.stream = stream
        self.tty = stream.isatty()
        self.interval = 0.5 if self.tty else 5.0
        self.start = time.monotonic()
        self.shown = 0.0
        self.pending = False  # a line rewritten in place is on screen

    def skip(self, lines: int) -> None:
        self.done += lines

    def add(self, result: Result) -> None:
        self.done += result.lines
        self.done_now += result.lines
        self.posts_now += result.posts
        now = time.monotonic()
        if now - self.shown >= self.interval or self.done == self.total:
            self.shown = now
            self.show(now)

    def show(self, now: float) -> None:
        elapsed = max(now - self.start, 1e-9)
        rate = self.posts_now / elapsed
        line_rate = self.done_now / elapsed
        left = (self.total - self.done) / line_rate if line_rate > 0 else 0.0
        percent = 100.0 * self.done / self.total if self.total else 100.0
        text = ("rerender: %d/%d lines (%.0f%%), %.0f posts/s, %s left"
                % (self.done, self.total, percent, rate, _duration(left)))
        if self.tty:
            self.stream.write("\r\x1b[K" + text)
            self.pending = True
        else:
            self.stream.write(text + "\n")
        self.stream.flush()

    def message(self, text: str) -> None:
        """A line of its own, such as a malformed line's report."""
        if self.pending:
            self.stream.write("\r\x1b[K")
            self.pending = False
        self.stream.write(text + "\n")
        self.stream.flush()

    def finish(self) -> None:
        if self.pending:
            self.stream.write("\n")
            self.pending = False


def start_client(scheduler: str | None, workers: int | None, err: TextIO):
    """A client of the given cluster, or of a new local one; the local
    cluster is closed with the client."""
    from distributed import Client, LocalCluster

    if scheduler is None:
        count = workers or len(os.sched_getaffinity(0))
        started = time.monotonic()
        cluster = LocalCluster(n_workers=count, threads_per_worker=1,
                               processes=True, dashboard_address=None)
        client = Client(cluster)
        err.write("rerender: local cluster of %d worker process%s up in %.1f s\n"
                  % (count, "" if count == 1 else "es", time.monotonic() - started))
        return client, cluster
    try:
        client = Client(scheduler, timeout="10s")
    except (OSError, TimeoutError) as error:
        raise UsageError("cannot reach the scheduler at %s: %s" % (scheduler, error)) from error
    try:
        client.wait_for_workers(1, timeout=60)
        # Workers import the package installed on them: the bytes are only
        # the program's when it is the same version.
        versions = client.run(library_version)
    except Exception as error:
        client.close()
        raise UsageError("the cluster at %s cannot run quorbel_markdown: %r"
                         % (scheduler, error)) from error
    others = {w: v for w, v in versions.items() if v != __version__}
    if others:
        worker, version = sorted(others.items())[0]
        client.close()
        raise UsageError("worker %s has quorbel_markdown %s, this client %s"
                         % (worker, version, __version__))
    return client, None


def report_malformed(result: Result, source_of: dict[str, str], progress: Progress) -> None:
    for number, reason in result.malformed:
        progress.message("%s:%d: %s" % (source_of[result.name], number, reason))


def run(args: argparse.Namespace, err: TextIO) -> int:
    files = input_files(args.input)
    output = os.path.abspath(args.output)
    parts = plan([os.path.abspath(f) for f in files], args.partition_bytes)
    prepare_output(output, parts)

    results: list[Result] = []
    todo: list[Partition] = []
    for part in parts:
        earlier = completed(output, part)
        if earlier is None:
            todo.append(part)
        else:
            results.append(earlier)
    source_of = {p.name: p.source for p in parts}

    progress = Progress(sum(p.lines for p in parts), err)
    for earlier in results:
        progress.skip(earlier.lines)
    if results:
        err.write("rerender: %d of %d partitions complete from an earlier run\n"
                  % (len(results), len(parts)))
    for earlier in results:
        report_malformed(earlier, source_of, progress)

    failed = 0
    seconds = 0.0
    if todo:
        from distributed import as_completed

        client, cluster = start_client(args.scheduler, args.workers, err)
        try:
            progress.start = started = time.monotonic()
            futures = [client.submit(render_partition, part, output, pure=False)
                       for part in todo]
            names = {f.key: part.name for f, part in zip(futures, todo)}
            for future in as_completed(futures):
                try:
                    result = future.result()
                except (KeyboardInterrupt, SystemExit):
                    raise
                except BaseException as error:  # Dask's CancelledError included
                    failed += 1
                    progress.message("rerender: partition %s failed: %r"
                                     % (names[future.key], error))
                    continue
                future.release()
                report_malformed(result, source_of, progress)
                results.append(result)
                progress.add(result)
            seconds = time.monotonic() - started
        finally:
            progress.finish()
            client.close()
            if cluster is not None:
                cluster.close()

    posts = sum(r.posts for r in results)
    rendered_now = progress.posts_now
    malformed = sum(len(r.malformed) for r in results)
    summary = ("rerender: %d posts, %s in, %s out, %.1f s, %.0f posts/s"
               % (posts, _megabytes(sum(r.bytes_in for r in results)),
                  _megabytes(sum(r.bytes_out for r in results)),
                  seconds, rendered_now / seconds if seconds > 0 else 0.0))
    if rendered_now != posts:
        summary += " (%d rendered now)" % rendered_now
    if malformed:
        summary += "; %d malformed line%s" % (malformed, "" if malformed == 1 else "s")
    if failed:
        summary += "; %d partition%s failed" % (failed, "" if failed == 1 else "s")
    err.write(summary + "\n")
    return 1 if malformed or failed else 0


def _positive(text: str) -> int:
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("must be at least 1")
    return value


def parse_args(argv: Sequence[str] | None) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python3 -m quorbel_markdown.rerender",
        description="Re-render JSON Lines posts {\"id\", \"markdown\"} into "
                    "{\"id\", \"html\"} on a Dask cluster.",
        epilog="Exit status: 0 all rendered; 1 malformed lines or failed "
               "partitions; 2 the run could not start.")
    parser.add_argument("input", metavar="INPUT",
                        help="a JSON Lines file, or a directory of .jsonl files")
    parser.add_argument("output", metavar="OUTPUT",
                        help="directory for the output partitions")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="address of an existing dask.distributed scheduler "
                             "(default: start a local cluster)")
    parser.add_argument("--workers", type=_positive, metavar="N",
                        help="worker processes of the local cluster "
                             "(default: one per core)")
    parser.add_argument("--partition-bytes", type=_positive, metavar="N",
                        default=DEFAULT_PARTITION_BYTES,
                        help="input bytes per partition (default: %(default)d); "
                             "a resumed run must use the same value")
    parser.add_argument("--version", action="version",
                        version="quorbel_markdown " + __version__)
    args = parser.parse_args(argv)
    if args.scheduler is not None and args.workers is not None:
        parser.error("--workers applies to the local cluster only")
    return args


def main(argv: Sequence[str] | None = None) -> int:
    args = parse_args(argv)
    try:
        return run(args, sys.stderr)
    except UsageError as error:
        sys.stderr.write("rerender: %s\n" % error)
        return 2
    except KeyboardInterrupt:
        sys.stderr.write("\nrerender: interrupted; complete partitions are kept\n")
        return 130


if __name__ == "__main__":
    sys.exit(main())
