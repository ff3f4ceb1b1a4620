"""Running the re-render's tasks on a Dask cluster, and stopping them.

The client starts a local cluster or reaches an existing one, submits a task
per partition or range of ids, a few at a time, and collects each result as it
comes. Ctrl-C or SIGTERM (`Stop`, installed by the command) ends a run in
order: no task is submitted after it, and a Dask event tells the workers,
which ask it (`stop_requested`) before each piece of work, to start nothing
more; what they have begun they finish and report.
"""

from __future__ import annotations

import contextlib
import logging
import os
import queue
import signal
import threading
import time
import uuid
from typing import TYPE_CHECKING, Callable, TextIO

from . import __version__

if TYPE_CHECKING:
    from .rerender import Progress

# The signals that stop a run, by the names the user knows them by.
STOP_SIGNALS = {signal.SIGINT: "Ctrl-C", signal.SIGTERM: "SIGTERM"}


class ClusterError(Exception):
    """Dask is missing, or no cluster can be started, reached or used: the
    run cannot start; the message says why."""


def import_distributed():
    """The parts of dask.distributed the run uses; ClusterError without it."""
    try:
        from distributed import Client, Event, LocalCluster
    except ImportError as error:
        raise ClusterError("cannot import dask.distributed (%s); on Debian it comes with "
                           "the package python3-distributed" % error) from error
    except Exception as error:  # a broken installation
        raise ClusterError("cannot import dask.distributed: %r" % error) from error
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


def say_stopped(err: TextIO, text: str) -> None:
    if err.isatty():
        err.write("\r\x1b[K")  # over the terminal's ^C
    err.write(text + "\n")
    err.flush()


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
                raise ClusterError("cannot start a local cluster: %r" % error) from error
        err.write("rerender: local cluster of %d worker process%s up in %.1f s\n"
                  % (count, "" if count == 1 else "es", time.monotonic() - started))
        return client
    try:
        client = Client(scheduler, timeout="10s")
    except Exception as error:  # OSError, TimeoutError, ValueError for a bad address
        raise ClusterError("cannot reach the scheduler at %s: %s"
                           % (scheduler, error)) from error
    cleanup.callback(client.close)
    try:
        client.wait_for_workers(1, timeout=60)
        # Workers import the package installed on them: the bytes are only
        # the program's when it is the same version. (Imported here: the
        # file partitions' module imports this one.)
        from ._partitions import library_version
        versions = client.run(library_version)
    except Exception as error:
        raise ClusterError("the cluster at %s cannot run quorbel_markdown: %r"
                           % (scheduler, error)) from error
    others = {w: v for w, v in versions.items() if v != __version__}
    if others:
        worker, version = sorted(others.items())[0]
        raise ClusterError("worker %s has quorbel_markdown %s, this client %s"
                           % (worker, version, __version__))
    return client


def _tasks_in_flight(client) -> int:
    # Two per worker thread: each has the next at hand when it finishes one,
    # and few enough wait that a stop has little to call back.
    try:
        threads = sum(client.nthreads().values())
    except Exception:  # the scheduler's answer is a hint; its failure shows elsewhere
        threads = 1
    return 2 * max(threads, 1)


def run_tasks(scheduler: str | None, workers: int | None, err: TextIO, progress: Progress,
              tasks: list, submit, on_result, failure, stop: Stop) -> tuple[int, float]:
    """Runs one Dask task per item of `tasks` (`submit(client, task, event)`
    makes its future; the task starts nothing once the Dask event of that
    name is set) on the cluster at `scheduler`, or on a local one of
    `workers` processes (one per core by default), hands each result to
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
            client = start_client(scheduler, workers, err, cleanup)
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


# --- on the workers ------------------------------------------------------------

def stop_requested(stop_event: str | None) -> bool:
    """Whether the client has asked the run to stop: the Dask event named
    `stop_event`, which it sets on Ctrl-C or SIGTERM, is set. A worker asks
    before it starts a piece of work, so none is started after the signal;
    the event lives on the scheduler, so workers that the signal did not
    reach (those of another machine's cluster) see it too."""
    if stop_event is None:
        return False
    from distributed import Event
    return Event(stop_event).is_set()
