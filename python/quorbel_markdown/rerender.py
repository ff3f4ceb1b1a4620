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

from __future__ import annotations

import argparse
import contextlib
import logging
import os
import queue
import signal
import sys
import threading
import time
import uuid
from typing import Callable, Mapping, Sequence, TextIO

from . import __version__
from ._partitions import (STATE_DIR, TEMP_SUFFIX, Partition, Result, SiteOptions,
                          completed, library_version, render_partition, split_file)

DEFAULT_PARTITION_BYTES = 1 << 20
KEY_VARIABLE = "QUORBEL_MARKDOWN_IMAGE_PROXY_KEY"
# The signals that stop a run, by the names the user knows them by.
STOP_SIGNALS = {signal.SIGINT: "Ctrl-C", signal.SIGTERM: "SIGTERM"}


class UsageError(Exception):
    """The run cannot start; the message says why."""


def site_options(given: Sequence[str], environ: Mapping[bytes, bytes]) -> SiteOptions:
    """The options of --option NAME=VALUE, with the proxy's key from the
    environment, checked by the library before any work starts."""
    pairs: list[tuple[str, str | bytes]] = []
    for item in given:
        name, equals, value = item.partition("=")
        if not equals or not name:
            raise UsageError("--option expects NAME=VALUE, not %r" % item)
        if name == "image_proxy_key":
            raise UsageError("--option image_proxy_key is refused: other users of the "
                             "machine can read a command line; put the key in the "
                             "environment variable %s" % KEY_VARIABLE)
        pairs.append((name, value))
    if dict(pairs).get("image_proxy"):
        key = environ.get(KEY_VARIABLE.encode())
        if not key:
            raise UsageError("--option image_proxy needs the proxy's key in the "
                             "environment variable %s, which is %s"
                             % (KEY_VARIABLE, "empty" if key is not None else "not set"))
        pairs.append(("image_proxy_key", key))
    options = SiteOptions(tuple(pairs))
    try:
        options.renderer()
    except ValueError as error:
        raise UsageError("--option: %s" % error) from error
    return options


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

    def __init__(self, total_lines: int, stream: TextIO, unit: str = "lines") -> None:
        self.total = total_lines
        self.unit = unit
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


def import_distributed():
    """The parts of dask.distributed the run uses; UsageError without it."""
    try:
        from distributed import Client, Event, LocalCluster
    except ImportError as error:
        raise UsageError("cannot import dask.distributed (%s); on Debian it comes with "
                         "the package python3-distributed" % error) from error
    except Exception as error:  # a broken installation
        raise UsageError("cannot import dask.distributed: %r" % error) from error
    return Client, Event, LocalCluster


class Stop:
    """What Ctrl-C (SIGINT) and SIGTERM do to a run, installed by main().

    Before the run's tasks are submitted, the first signal raises
    KeyboardInterrupt: nothing has been written yet. From then on it only
    asks the run to stop (`requested`): the task loop submits nothing more,
    tells the workers to start nothing more, waits for the work in flight,
    records it, and says where it is kept. A second signal leaves at once."""

    def __init__(self, err: TextIO) -> None:
        self.err = err
        self.signum: int | None = None
        self.deferred = False
        self.wake: Callable[[], None] | None = None
        # Where what is done is kept, said when the run stops.
        self.where: Callable[[], str] = lambda: "nothing was written"

    @property
    def requested(self) -> bool:
        return self.signum is not None

    @property
    def status(self) -> int:
        return 128 + (self.signum or signal.SIGINT)

    def line(self, second: int | None = None) -> str:
        """The line that ends a stopped run; `second` is the signal that
        came after the first, and ends it at once."""
        if second is None:
            how = "by %s" % STOP_SIGNALS[self.signum or signal.SIGINT]
        else:
            how = "at once by %s, without waiting for the work in flight" % (
                STOP_SIGNALS[second])
        return "rerender: stopped %s; %s: run the same command again to resume" % (
            how, self.where())

    def __call__(self, signum: int, frame) -> None:
        if self.requested:
            # The line is said if it can be (the stream may be in use by
            # the code this handler interrupts); the exit comes regardless.
            with contextlib.suppress(Exception):
                say_stopped(self.err, self.line(second=signum))
            os._exit(self.status)
        self.signum = signum
        if not self.deferred:
            raise KeyboardInterrupt
        if self.wake is not None:
            self.wake()

    @contextlib.contextmanager
    def installed(self):
        """The handler in place for both signals (where Python allows one:
        in the main thread), the previous handlers back afterwards."""
        if threading.current_thread() is not threading.main_thread():
            yield
            return
        previous = {s: signal.signal(s, self) for s in STOP_SIGNALS}
        try:
            yield
        finally:
            for s, handler in previous.items():
                signal.signal(s, handler)


@contextlib.contextmanager
def _stop_signals_blocked():
    """SIGINT and SIGTERM held back from this thread and from every thread
    and process started meanwhile. The local cluster's worker processes are
    in this process group, so Ctrl-C reaches them too, and so does a SIGTERM
    sent to the group; started while the signals are held back, they (and
    the threads that will start their replacements) keep them held back for
    good, and leave stopping to the client. This thread gets a signal that
    came meanwhile once the block ends."""
    # multiprocessing unblocks the signals in the thread that first starts a
    # process, after starting its resource tracker: start that one first.
    from multiprocessing import resource_tracker
    resource_tracker.ensure_running()
    previous = signal.pthread_sigmask(signal.SIG_BLOCK, set(STOP_SIGNALS))
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, previous)


def start_client(scheduler: str | None, workers: int | None, err: TextIO,
                 cleanup: contextlib.ExitStack):
    """A client of the given cluster, or of a new local one; `cleanup` closes
    the client, and the local cluster after it."""
    Client, _, LocalCluster = import_distributed()
    if scheduler is None:
        count = workers or len(os.sched_getaffinity(0))
        started = time.monotonic()
        # The worker processes log what Dask does on their start, such as
        # clearing the directories of workers killed in an earlier run, before
        # the cluster quiets them: no news to the user. They read this as
        # they start (a setting of the user's own stands).
        os.environ.setdefault("DASK_LOGGING__DISTRIBUTED", "warning")
        with _stop_signals_blocked():
            try:
                # No dashboard; the scheduler's own HTTP server on a free
                # port, not on 8787, where another cluster would make Dask
                # warn on standard error.
                cluster = LocalCluster(n_workers=count, threads_per_worker=1,
                                       processes=True, dashboard_address=None,
                                       scheduler_kwargs={"dashboard_address": ":0"})
                cleanup.callback(cluster.close)
                client = Client(cluster)
                cleanup.callback(client.close)
            except Exception as error:
                raise UsageError("cannot start a local cluster: %r" % error) from error
        err.write("rerender: local cluster of %d worker process%s up in %.1f s\n"
                  % (count, "" if count == 1 else "es", time.monotonic() - started))
        return client
    try:
        client = Client(scheduler, timeout="10s")
    except Exception as error:  # OSError, TimeoutError, ValueError for a bad address
        raise UsageError("cannot reach the scheduler at %s: %s" % (scheduler, error)) from error
    cleanup.callback(client.close)
    try:
        client.wait_for_workers(1, timeout=60)
        # Workers import the package installed on them: the bytes are only
        # the program's when it is the same version.
        versions = client.run(library_version)
    except Exception as error:
        raise UsageError("the cluster at %s cannot run quorbel_markdown: %r"
                         % (scheduler, error)) from error
    others = {w: v for w, v in versions.items() if v != __version__}
    if others:
        worker, version = sorted(others.items())[0]
        raise UsageError("worker %s has quorbel_markdown %s, this client %s"
                         % (worker, version, __version__))
    return client


def say_stopped(err: TextIO, text: str) -> None:
    if err.isatty():
        err.write("\r\x1b[K")  # over the terminal's ^C
    err.write(text + "\n")
    err.flush()


def report_malformed(result: Result, source_of: dict[str, str], progress: Progress) -> None:
    for number, reason in result.malformed:
        progress.message("%s:%d: %s" % (source_of[result.name], number, reason))


def _tasks_in_flight(client) -> int:
    # Two per worker thread: each has the next at hand when it finishes one,
    # and few enough wait that a stop has little to call back.
    try:
        threads = sum(client.nthreads().values())
    except Exception:  # the scheduler's answer is a hint; its failure shows elsewhere
        threads = 1
    return 2 * max(threads, 1)


def run_tasks(args: argparse.Namespace, err: TextIO, progress: Progress, tasks: list,
              submit, on_result, failure, stop: Stop) -> tuple[int, float]:
    """Runs one Dask task per item of `tasks` (`submit(client, task, event)`
    makes its future; the task starts nothing once the Dask event of that
    name is set) on the scheduler the arguments name, hands each result to
    `on_result` as it comes, and reports a task that failed with the line
    `failure(task, error)`. Returns how many failed and the seconds taken.

    Once `stop` is requested no task is submitted, the event is set, and the
    tasks already submitted are waited for: those that had begun finish the
    work in hand and report it to `on_result`, the others start nothing and
    report None (not handed on) or a result that covers nothing."""
    if not tasks:
        return 0, 0.0
    _, Event, _ = import_distributed()
    failed = 0
    with contextlib.ExitStack() as cleanup:
        try:
            client = start_client(args.scheduler, args.workers, err, cleanup)
            progress.start = started = time.monotonic()
            event = Event("quorbel_markdown-rerender-stop-" + uuid.uuid4().hex, client=client)
            # Done futures come through a queue, woken as well by the signal
            # handler, which SimpleQueue.put allows.
            done: queue.SimpleQueue = queue.SimpleQueue()
            stop.wake = lambda: done.put(None)
            stop.deferred = True
            waiting = list(reversed(tasks))
            running = {}
            stopping = False
            while True:
                if stop.requested and not stopping:
                    stopping = True
                    # Dask's complaints about the work cut short are no news.
                    logging.getLogger("distributed").setLevel(logging.CRITICAL + 1)
                    # Without a scheduler to hold the event, the tasks cannot
                    # go on either: they fail when they ask for it.
                    _quietly(event.set)
                    # The event lives on the scheduler until cleared.
                    cleanup.callback(_quietly, event.clear)
                if not stopping and waiting:
                    room = _tasks_in_flight(client) - len(running)
                    while waiting and room > 0:
                        task = waiting.pop()
                        future = submit(client, task, event.name)
                        running[future.key] = task
                        future.add_done_callback(done.put)
                        room -= 1
                if not running:
                    break
                future = done.get()
                if future is None:  # the signal's wake-up
                    continue
                task = running.pop(future.key)
                try:
                    result = future.result()
                except (KeyboardInterrupt, SystemExit):
                    raise
                except BaseException as error:  # Dask's CancelledError included
                    failed += 1
                    progress.message(failure(task, error))
                    continue
                future.release()
                if result is not None:
                    on_result(result)
            return failed, time.monotonic() - started
        except KeyboardInterrupt:
            logging.getLogger("distributed").setLevel(logging.CRITICAL + 1)
            raise
        finally:
            progress.finish()


def _quietly(action: Callable[[], object]) -> None:
    with contextlib.suppress(Exception):
        action()


def run(args: argparse.Namespace, options: SiteOptions, err: TextIO, stop: Stop) -> int:
    # Everything that can stop the run is found before OUTPUT is touched.
    import_distributed()
    try:
        files = input_files(args.input)
        output = os.path.abspath(args.output)
        parts = plan([os.path.abspath(f) for f in files], args.partition_bytes)
        prepare_output(output, parts)
    except OSError as error:
        raise UsageError("%s: %s" % (error.filename, error.strerror)) from error
    stop.where = lambda: "complete partitions are kept in %s" % output

    results: list[Result] = []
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

    def finished(result: Result) -> None:
        report_malformed(result, source_of, progress)
        results.append(result)
        progress.add(result)

    failed, seconds = run_tasks(
        args, err, progress, todo,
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


# A range of ids is this many batches: enough ranges for the workers to share
# the table evenly, few enough that the client's bookkeeping stays small.
BATCHES_PER_RANGE = 10
DEFAULT_BATCH = 500


def _rows(n: int, what: str) -> str:
    return "%d %s%s" % (n, what, "" if n == 1 else "s")


def run_db(args: argparse.Namespace, options: SiteOptions, err: TextIO, stop: Stop) -> int:
    """Re-renders the rows of a table, a range of ids per task."""
    from ._database import (DatabaseError, Table, absolute_url, check_table, load_record,
                            one_line, plan, quote, record_path, render_range, save_record)
    stamped = args.stamp is not None
    try:
        table = Table(absolute_url(args.db), args.table, args.id, args.source, args.target,
                      args.stamp)
        # With a stamp column the rows themselves say what is done; without
        # one, a record on this machine keeps the ranges done so far.
        record = None if stamped else record_path(table, options)
        if record:
            stop.where = lambda: (
                "every batch written is kept, and the ranges of ids done are recorded in %s"
                % record if os.path.exists(record) else "no row was written")
        else:
            stop.where = lambda: ("every batch written is kept and stamped in column %s of %s"
                                  % (quote(table.stamp), quote(table.table)))
        note, null_ids = check_table(table)
        done = load_record(record) if record else []
        parts = plan(table, args.batch * BATCHES_PER_RANGE, done)
    except DatabaseError as error:
        raise UsageError(str(error)) from error
    if note:
        err.write("rerender: %s\n" % note)
    if null_ids:
        err.write("rerender: %s with a NULL id left alone: they cannot be addressed\n"
                  % _rows(null_ids, "row"))
    if done:
        err.write("rerender: resuming: %s done by an earlier run, recorded in %s\n"
                  % (_rows(len(done), "range"), record))

    # Found after the database, which is the likelier reason not to start;
    # still before any row is written.
    import_distributed()
    progress = Progress(sum(p.rows for p in parts), err, unit="rows")
    results = []

    def finished(result) -> None:
        results.append(result)
        progress.add(result)
        if record and result.last >= result.first:
            # On disk before the next result is looked at: a run stopped
            # any way but SIGKILL or a crash of this machine renders none of
            # these rows again.
            done.append((result.first, result.last))
            save_record(record, table, done)

    failed, seconds = run_tasks(
        args, err, progress, parts,
        lambda client, part, event: client.submit(render_range, table, part, options,
                                                  args.batch, stamped, event, pure=False),
        finished,
        lambda part, error: "rerender: ids %d..%d failed: %s"
                            % (part.first, part.last, one_line(error)),
        stop)
    if stop.requested:
        if record:
            # Kept even when every range happens to be done: the line says
            # to run again, and that run must not start over.
            save_record(record, table, done)
        say_stopped(err, stop.line())
        return stop.status

    total = lambda name: sum(getattr(r, name) for r in results)
    rendered = total("posts")
    summary = ("rerender: %d rows, %d rendered, %d written, %s in, %s out, %.1f s, "
               "%.0f posts/s" % (total("lines"), rendered, total("written"),
                                 _megabytes(total("bytes_in")), _megabytes(total("bytes_out")),
                                 seconds, rendered / seconds if seconds > 0 else 0.0))
    if total("fresh"):
        summary += "; %d already stamped as this run would" % total("fresh")
    if total("null"):
        summary += "; %s with NULL Markdown skipped" % _rows(total("null"), "row")
    if total("changed"):
        summary += ("; %d changed underneath (left to the site's own write)"
                    % total("changed"))
    if failed:
        summary += "; %s failed" % _rows(failed, "range")
    err.write(summary + "\n")
    if record and not failed:
        # Every row has been rendered: the next run starts over.
        with contextlib.suppress(FileNotFoundError):
            os.remove(record)
    elif record and failed:
        err.write("rerender: run the same command again to finish; the ranges done are "
                  "recorded in %s\n" % record)
    return 1 if failed else 0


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
            options = site_options(args.option, os.environb)
            if args.db is not None:
                return run_db(args, options, sys.stderr, stop)
            return run(args, options, sys.stderr, stop)
        except UsageError as error:
            sys.stderr.write("rerender: could not start: %s\n" % error)
            return 2
        except KeyboardInterrupt:
            # Stopped before any task was submitted.
            say_stopped(sys.stderr, stop.line())
            return stop.status


if __name__ == "__main__":
    sys.exit(main())
