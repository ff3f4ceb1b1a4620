"""Re-renders a store of posts on a Dask cluster.

    /usr/bin/python3 -m quorbel_markdown.rerender INPUT OUTPUT \
        [--scheduler ADDRESS] [--option NAME=VALUE ...]
    /usr/bin/python3 -m quorbel_markdown.rerender --db URL --table TABLE \
        --id ID --source MARKDOWN --target HTML [--stamp STAMP] [--batch ROWS] \
        [--scheduler ADDRESS] [--option NAME=VALUE ...]

With --db the posts are the rows of a table of a SQLite (sqlite:///PATH) or
PostgreSQL (postgresql://...) database, and each row's HTML column is
rewritten in place (see _database.py for how a live site is kept safe).

INPUT is a JSON Lines file, or a directory of `*.jsonl` files, with one post
per line: {"id": ..., "markdown": "..."}. OUTPUT, a directory, receives
{"id": ..., "html": "..."} lines, one file per input partition, in input order
within each. The HTML is what the quorbel_markdown program writes for the
post's Markdown encoded as UTF-8, with the site options given by --option
NAME=VALUE (repeatable; the names of quorbel_markdown.Renderer, the values as
text: "true" or "false" for a boolean, tokens separated by spaces). The image
proxy's key is secret, and a command line can be read by every user of the
machine: with --option image_proxy=URL the key is taken from the environment
variable QUORBEL_MARKDOWN_IMAGE_PROXY_KEY, and never from --option.

Without --scheduler a local cluster is started with one worker process per
core. With --scheduler the run uses an existing dask.distributed cluster whose
workers have this package installed and see INPUT and OUTPUT at the same
paths.

A second run into the same OUTPUT renders only the partitions that are not
complete, or were rendered with other options. Malformed lines are reported
with their file and line number and skipped; the run goes on, and its exit
status is then 1.

Ctrl-C or SIGTERM stops a run: no partition or batch is started after it,
those being rendered or written are finished, what is done is on disk (the
partitions in OUTPUT; the rows, and their ranges in a record or their
stamps), and one line says where; run the same command again to resume. A
second Ctrl-C leaves at once.

Exit status: 0 when every post was rendered, 1 when lines were malformed or a
partition failed, 2 when the run could not start (bad arguments or options,
unreadable input, an OUTPUT holding another split of the input, no Dask, an
unusable cluster), 130 when stopped by Ctrl-C, 143 by SIGTERM. Each reason to
stop is one line on standard error.
"""

# The tool's modules: this one is the command (its arguments, the progress
# shown, and the client's side of a run over files or over a table);
# _site_options.py the site's options and the renderer chosen for them;
# _cluster.py the Dask cluster, the task loop and how a run stops;
# _partitions.py the files' partitions and the task that renders one;
# _database.py the tables of SQLite and PostgreSQL, and the task that
# renders a range of their ids.

from __future__ import annotations

import argparse
import contextlib
import os
import sys
import time
from typing import Sequence, TextIO

from . import __version__
from ._cluster import ClusterError, Stop, import_distributed, run_tasks, say_stopped
from ._partitions import (STATE_DIR, TEMP_SUFFIX, Partition, PartitionResult,
                          completed, render_partition, split_file)
from ._site_options import KEY_VARIABLE, OptionsError, SiteOptions, from_command_line

DEFAULT_PARTITION_BYTES = 1 << 20
# A range of ids is this many batches: enough ranges for the workers to share
# the table evenly, few enough that the client's bookkeeping stays small.
BATCHES_PER_RANGE = 10
DEFAULT_BATCH = 500


class UsageError(Exception):
    """The run cannot start; the message says why."""


# --- progress on standard error -----------------------------------------------

def _duration(seconds: float) -> str:
    seconds = int(seconds + 0.5)
    return "%d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def _megabytes(n: int) -> str:
    return "%.1f MB" % (n / 1e6)


def _plural(n: int, noun: str) -> str:
    return "%d %s%s" % (n, noun, "" if n == 1 else "s")


class Progress:
    """Done and total, rate and time left, on standard error: rewritten in
    place on a terminal, a line every few seconds otherwise."""

    def __init__(self, total: int, stream: TextIO, unit: str = "lines") -> None:
        self.total = total      # lines of input, or rows of the table
        self.unit = unit
        self.done = 0
        self.done_now = 0       # of those, by this run
        self.rendered_now = 0   # posts rendered by this run
        self.stream = stream
        self.tty = stream.isatty()
        self.interval = 0.5 if self.tty else 5.0
        self.start = time.monotonic()
        self.shown = 0.0
        self.pending = False  # a line rewritten in place is on screen

    def skip(self, done: int) -> None:
        """Counts what an earlier run did."""
        self.done += done

    def add(self, done: int, rendered: int) -> None:
        """Counts a task's lines or rows, `rendered` of them posts rendered."""
        self.done += done
        self.done_now += done
        self.rendered_now += rendered
        now = time.monotonic()
        if now - self.shown >= self.interval or self.done == self.total:
            self.shown = now
            self.show(now)

    def show(self, now: float) -> None:
        elapsed = max(now - self.start, 1e-9)
        rate = self.rendered_now / elapsed
        done_rate = self.done_now / elapsed
        left = (self.total - self.done) / done_rate if done_rate > 0 else 0.0
        percent = 100.0 * self.done / self.total if self.total else 100.0
        text = ("rerender: %d/%d %s (%.0f%%), %.0f posts/s, %s left"
                % (self.done, self.total, self.unit, percent, rate, _duration(left)))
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


# --- files: INPUT into OUTPUT -------------------------------------------------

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


def plan_partitions(files: Sequence[str], partition_bytes: int) -> list[Partition]:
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


def report_malformed(result: PartitionResult, source_of: dict[str, str],
                     progress: Progress) -> None:
    for number, reason in result.malformed:
        progress.message("%s:%d: %s" % (source_of[result.name], number, reason))


def run_files(args: argparse.Namespace, options: SiteOptions, err: TextIO, stop: Stop) -> int:
    """Re-renders the posts of INPUT into OUTPUT, a partition per task."""
    # Everything that can stop the run is found before OUTPUT is touched.
    import_distributed()
    try:
        files = input_files(args.input)
        output = os.path.abspath(args.output)
        parts = plan_partitions([os.path.abspath(f) for f in files], args.partition_bytes)
        prepare_output(output, parts)
    except OSError as error:
        raise UsageError("%s: %s" % (error.filename, error.strerror)) from error
    stop.where = lambda: "complete partitions are kept in %s" % output

    results: list[PartitionResult] = []
    todo: list[Partition] = []
    for part in parts:
        earlier = completed(output, part, options)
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

    def finished(result: PartitionResult) -> None:
        report_malformed(result, source_of, progress)
        results.append(result)
        progress.add(result.lines, result.posts)

    failed, seconds = run_tasks(
        args.scheduler, args.workers, err, progress, todo,
        lambda client, part, event: client.submit(render_partition, part, output, options,
                                                  event, pure=False),
        finished,
        lambda part, error: "rerender: partition %s failed: %r" % (part.name, error),
        stop)
    if stop.requested:
        # Each partition done is complete on disk, its worker saw to it.
        say_stopped(err, stop.line())
        return stop.status

    posts = sum(r.posts for r in results)
    rendered_now = progress.rendered_now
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


# --- a table, in place --------------------------------------------------------

def run_table(args: argparse.Namespace, options: SiteOptions, err: TextIO, stop: Stop) -> int:
    """Re-renders the rows of a table, a range of ids per task."""
    from ._database import (DatabaseError, Table, absolute_url, check_table,
                            load_progress_record, one_line, plan_ranges, progress_record_path,
                            quote, render_range, save_progress_record)
    stamped = args.stamp is not None
    try:
        table = Table(absolute_url(args.db), args.table, args.id, args.source, args.target,
                      args.stamp)
        # With a stamp column the rows themselves say what is done; without
        # one, a record on this machine keeps the ranges done so far.
        record_file = None if stamped else progress_record_path(table, options)
        if record_file:
            stop.where = lambda: (
                "every batch written is kept, and the ranges of ids done are recorded in %s"
                % record_file if os.path.exists(record_file) else "no row was written")
        else:
            stop.where = lambda: ("every batch written is kept and stamped in column %s of %s"
                                  % (quote(table.stamp), quote(table.table)))
        note, null_ids = check_table(table)
        done = load_progress_record(record_file) if record_file else []
        ranges = plan_ranges(table, args.batch * BATCHES_PER_RANGE, done)
    except DatabaseError as error:
        raise UsageError(str(error)) from error
    if note:
        err.write("rerender: %s\n" % note)
    if null_ids:
        err.write("rerender: %s with a NULL id left alone: they cannot be addressed\n"
                  % _plural(null_ids, "row"))
    if done:
        err.write("rerender: resuming: %s done by an earlier run, recorded in %s\n"
                  % (_plural(len(done), "range"), record_file))

    # Found after the database, which is the likelier reason not to start;
    # still before any row is written.
    import_distributed()
    progress = Progress(sum(r.rows for r in ranges), err, unit="rows")
    results = []

    def finished(result) -> None:
        results.append(result)
        progress.add(result.read, result.rendered)
        if record_file and result.last >= result.first:
            # On disk before the next result is looked at: a run stopped
            # any way but SIGKILL or a crash of this machine renders none of
            # these rows again.
            done.append((result.first, result.last))
            save_progress_record(record_file, table, done)

    failed, seconds = run_tasks(
        args.scheduler, args.workers, err, progress, ranges,
        lambda client, id_range, event: client.submit(render_range, table, id_range, options,
                                                      args.batch, stamped, event, pure=False),
        finished,
        lambda id_range, error: "rerender: ids %d..%d failed: %s"
                                % (id_range.first, id_range.last, one_line(error)),
        stop)
    if stop.requested:
        if record_file:
            # Kept even when every range happens to be done: the line says
            # to run again, and that run must not start over.
            save_progress_record(record_file, table, done)
        say_stopped(err, stop.line())
        return stop.status

    total = lambda name: sum(getattr(r, name) for r in results)
    rendered = total("rendered")
    summary = ("rerender: %d rows, %d rendered, %d written, %s in, %s out, %.1f s, "
               "%.0f posts/s" % (total("read"), rendered, total("written"),
                                 _megabytes(total("bytes_in")), _megabytes(total("bytes_out")),
                                 seconds, rendered / seconds if seconds > 0 else 0.0))
    if total("fresh"):
        summary += "; %d already stamped as this run would" % total("fresh")
    if total("null"):
        summary += "; %s with NULL Markdown skipped" % _plural(total("null"), "row")
    if total("changed"):
        summary += ("; %d changed underneath (left to the site's own write)"
                    % total("changed"))
    if failed:
        summary += "; %s failed" % _plural(failed, "range")
    err.write(summary + "\n")
    if record_file and not failed:
        # Every row has been rendered: the next run starts over.
        with contextlib.suppress(FileNotFoundError):
            os.remove(record_file)
    elif record_file and failed:
        err.write("rerender: run the same command again to finish; the ranges done are "
                  "recorded in %s\n" % record_file)
    return 1 if failed else 0


# --- the command line ---------------------------------------------------------

def _positive(text: str) -> int:
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("must be at least 1")
    return value


_positive.__name__ = "count"  # argparse names the type in its messages


class _Parser(argparse.ArgumentParser):
    def error(self, message: str):
        # One line, as for every other reason not to start.
        self.exit(2, "rerender: %s (see --help)\n" % message)


def parse_args(argv: Sequence[str] | None) -> argparse.Namespace:
    parser = _Parser(
        prog="/usr/bin/python3 -m quorbel_markdown.rerender",
        description="Re-render JSON Lines posts {\"id\", \"markdown\"} into "
                    "{\"id\", \"html\"} on a Dask cluster.",
        epilog="The image proxy's key comes from the environment variable %s, "
               "never from the command line. Exit status: 0 all rendered; 1 "
               "malformed lines or failed partitions; 2 the run could not start; "
               "130 stopped by Ctrl-C, 143 by SIGTERM (run the same command again to "
               "resume)."
               % KEY_VARIABLE)
    parser.add_argument("input", metavar="INPUT", nargs="?",
                        help="a JSON Lines file, or a directory of .jsonl files")
    parser.add_argument("output", metavar="OUTPUT", nargs="?",
                        help="directory for the output partitions")
    db = parser.add_argument_group(
        "a database instead of files",
        "--db URL --table TABLE --id ID --source MARKDOWN --target HTML: re-render "
        "the rows of a table in place, a batch per transaction, never over a row "
        "whose Markdown changed after it was read")
    db.add_argument("--db", metavar="URL",
                    help="sqlite:///PATH (sqlite:////abs/path) or a postgresql:// URL")
    db.add_argument("--table", metavar="TABLE", help="the table of posts")
    db.add_argument("--id", metavar="COLUMN", help="its integer key")
    db.add_argument("--source", metavar="COLUMN", help="the column of Markdown")
    db.add_argument("--target", metavar="COLUMN", help="the column that gets the HTML")
    db.add_argument("--stamp", metavar="COLUMN",
                    help="a text column that gets the version and options that made "
                         "the HTML; rows already stamped so are skipped")
    db.add_argument("--batch", type=_positive, metavar="ROWS", default=DEFAULT_BATCH,
                    help="rows per transaction (default: %(default)d)")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="address of an existing dask.distributed scheduler "
                             "(default: start a local cluster)")
    parser.add_argument("--workers", type=_positive, metavar="N",
                        help="worker processes of the local cluster "
                             "(default: one per core)")
    parser.add_argument("--partition-bytes", type=_positive, metavar="N",
                        help="input bytes per partition (default: %d); a resumed run "
                             "must use the same value" % DEFAULT_PARTITION_BYTES)
    parser.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                        help="a site option, as quorbel_markdown.Renderer takes it, "
                             "in text form (true/false for a boolean, tokens "
                             "separated by spaces); repeatable. image_proxy takes "
                             "its key from %s" % KEY_VARIABLE)
    parser.add_argument("--version", action="version",
                        version="quorbel_markdown " + __version__)
    args = parser.parse_args(argv)
    if args.scheduler is not None and args.workers is not None:
        parser.error("--workers applies to the local cluster only")
    if args.db is not None:
        if args.input is not None:
            parser.error("give either INPUT OUTPUT or --db, not both")
        if args.partition_bytes is not None:
            parser.error("--partition-bytes applies to files only")
        missing = [name for name in ("table", "id", "source", "target")
                   if getattr(args, name) is None]
        if missing:
            parser.error("--db needs --%s" % " --".join(missing))
    else:
        if args.output is None:
            parser.error("give INPUT and OUTPUT, or --db URL")
        given = [name for name in ("table", "id", "source", "target", "stamp")
                 if getattr(args, name) is not None]
        if given or args.batch != DEFAULT_BATCH:
            parser.error("--%s applies to --db only" % (given[0] if given else "batch"))
        if args.partition_bytes is None:
            args.partition_bytes = DEFAULT_PARTITION_BYTES
    return args


def main(argv: Sequence[str] | None = None) -> int:
    stop = Stop(sys.stderr)
    with stop.installed():
        try:
            args = parse_args(argv)
            options = from_command_line(args.option, os.environb)
            if args.db is not None:
                return run_table(args, options, sys.stderr, stop)
            return run_files(args, options, sys.stderr, stop)
        except (UsageError, OptionsError, ClusterError) as error:
            # Each says in one line why the run cannot start.
            sys.stderr.write("rerender: could not start: %s\n" % error)
            return 2
        except KeyboardInterrupt:
            # Stopped before any task was submitted.
            say_stopped(sys.stderr, stop.line())
            return stop.status


if __name__ == "__main__":
    sys.exit(main())
