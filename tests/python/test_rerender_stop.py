"""Ctrl-C and SIGTERM in every mode of python3 -m quorbel_markdown.rerender.

A run over 20,000 posts (a JSON Lines file; a SQLite or PostgreSQL table,
with and without --stamp) is signalled early, midway or late, the way a
shell signals a command: its whole process group. The run must start no
batch or partition after the signal and finish those in flight, leave every
post either untouched or exactly rendered, keep on disk what it did, end
with one line that says where, and exit with 128 + the signal. The same
command run again must then write exactly the posts not written before, so
that each post is written once over the two runs: an update-counting
trigger tells for a table; for files, the first run's outputs stand
untouched and the second run renders only the rest."""

import json
import os
import re
import signal
import time

import pytest

from conftest import golden_documents, posts_from, real_documents
from quorbel_markdown import render
from quorbel_markdown._database import quote, stamp_value
from quorbel_markdown._partitions import split_file
from quorbel_markdown._site_options import SiteOptions
from test_rerender import live_processes_in_group
from test_rerender_db import OLD, STAMP, TABLE, finish, open_site, rerender, state_env

pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning")  # Dask's use of Tornado

POSTS = 20_000
# Small batches and partitions, so that a signal finds the run under way:
# some hundreds of each.
BATCH = 100
PARTITION_BYTES = 128 << 10
POINTS = {"early": 0.1, "midway": 0.5, "late": 0.8}
NAMES = {signal.SIGINT: "Ctrl-C", signal.SIGTERM: "SIGTERM"}
RESUME = ": run the same command again to resume"
PROGRESS = re.compile(r"rerender: \d+/\d+ (rows|lines) \(\d+%\), \d+ posts/s, [\d:]+ left")
CLUSTER_UP = re.compile(r"rerender: local cluster of 2 worker processes up in [\d.]+ s")


@pytest.fixture(scope="module")
def texts():
    """POSTS posts of Markdown written by people (PostgreSQL's text holds no
    NUL), and the HTML of each."""
    documents = [open(p, "rb").read() for p in golden_documents()] + real_documents(120)
    found = [d.decode("utf-8", "replace").replace("\0", "")
             for d in posts_from(documents, POSTS)]
    return found, {t: render(t) for t in set(found)}


class Files:
    """INPUT a JSON Lines file, OUTPUT a directory: a post is done once the
    file of its partition stands in OUTPUT."""

    def __init__(self, texts, html, tmp_path):
        self.texts, self.html = texts, html
        self.input = tmp_path / "posts.jsonl"
        self.output = tmp_path / "out"
        self.input.write_text("".join(json.dumps({"id": i, "markdown": t}) + "\n"
                                      for i, t in enumerate(texts)))
        self.total = len(split_file(str(self.input), PARTITION_BYTES))
        self.kept = {}

    def args(self, *more):
        return [self.input, self.output, "--partition-bytes", PARTITION_BYTES, *more]

    def partitions(self):
        """The complete partitions: {file name: (first line, last line)}."""
        found = {}
        for name in os.listdir(self.output) if self.output.is_dir() else ():
            match = re.fullmatch(r"posts\.(\d+)-(\d+)\.jsonl", name)
            if match:
                found[name] = (int(match.group(1)), int(match.group(2)))
        return found

    def done(self):
        return sum(last - first + 1 for first, last in self.partitions().values())

    def stopped_line(self, signum):
        return re.escape("rerender: stopped by %s; complete partitions are kept in %s%s"
                         % (NAMES[signum], self.output, RESUME))

    def check(self):
        """Each partition in OUTPUT holds exactly the HTML of its posts, and
        none is left half-made: those in flight were finished. Returns the
        posts done."""
        for name, (first, last) in self.partitions().items():
            lines = (self.output / name).read_text().splitlines()
            assert [json.loads(line) for line in lines] == [
                {"id": i, "html": self.html[self.texts[i]]} for i in range(first - 1, last)], name
        assert [n for n in os.listdir(self.output / ".rerender") if n.endswith(".tmp")] == []
        return self.done()

    def after_stop(self, signum, line):
        self.kept = {name: os.stat(self.output / name) for name in self.partitions()}

    def check_rerun(self, stderr, done_before):
        assert ("rerender: %d of %d partitions complete from an earlier run"
                % (len(self.kept), self.total)) in stderr
        for name, before in self.kept.items():
            after = os.stat(self.output / name)
            assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns), name
        rendered_now = re.search(r"\((\d+) rendered now\)\n", stderr)
        assert int(rendered_now.group(1)) == POSTS - done_before, stderr
        assert self.check() == POSTS

    def close(self):
        pass


class Posts:
    """A table of posts, and a trigger that logs the id of every update of a
    row (in place of the site's counter, on which the writers would wait
    for each other)."""

    def __init__(self, kind, stamped, texts, html, request, tmp_path):
        self.html, self.stamped = html, stamped
        self.site = site = open_site(kind, request, tmp_path)
        site.create(list(enumerate(texts)))
        site.execute("CREATE TABLE updated (id BIGINT)")
        if kind == "sqlite":
            site.execute("DROP TRIGGER counted")
            site.execute("CREATE TRIGGER logged AFTER UPDATE ON {t} "
                         "BEGIN INSERT INTO updated VALUES (NEW.{id}); END")
        else:
            site.execute("DROP TRIGGER counted ON {t}")
            site.execute("CREATE FUNCTION log_update() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$ BEGIN INSERT INTO updated VALUES (NEW.{id}); RETURN NEW; END $$")
            site.execute("CREATE TRIGGER logged AFTER UPDATE ON {t} "
                         "FOR EACH ROW EXECUTE FUNCTION log_update()")
        self.record = None

    def args(self, *more):
        return self.site.args(*(["--stamp", STAMP] if self.stamped else []),
                              "--batch", BATCH, *more)

    def done(self):
        return self.site.execute("SELECT count(*) FROM updated")[0][0]

    def updates(self):
        """{id: times updated} of the rows updated."""
        return dict(self.site.execute("SELECT id, count(*) FROM updated GROUP BY id"))

    def stopped_line(self, signum):
        start = re.escape("rerender: stopped by %s; every batch written is kept" % NAMES[signum])
        if self.stamped:
            return start + re.escape(" and stamped in column %s of %s%s"
                                     % (quote(STAMP), quote(TABLE), RESUME))
        return (start + r", and the ranges of ids done are recorded in (/\S+\.json)"
                + re.escape(RESUME))

    def check(self):
        """Each row holds its old HTML, or exactly the new one (with its
        stamp) and was written once. Returns the rows done."""
        stamp = stamp_value(SiteOptions()) if self.stamped else None
        new = []
        for i, (source, got, stamped) in self.site.rows().items():
            if got == OLD:
                assert stamped is None, i
            else:
                assert (got, stamped) == (self.html[source], stamp), i
                new.append(i)
        assert self.updates() == dict.fromkeys(new, 1)
        return len(new)

    def after_stop(self, signum, line):
        if not self.stamped:
            # Saved even when no range was whole: the rerun must not start over.
            self.record = re.fullmatch(self.stopped_line(signum), line).group(1)
            assert os.path.isfile(self.record)

    def check_rerun(self, stderr, done_before):
        assert self.check() == POSTS
        if self.record:
            assert "rerender: resuming: " in stderr and self.record in stderr
            # Every row is done: the next run starts over.
            assert not os.path.exists(self.record)

    def close(self):
        self.site.close()


CASES = [(store, point, signal.SIGINT, "local") for store, point in [
    ("files", "early"), ("files", "midway"), ("files", "late"),
    ("sqlite", "early"), ("sqlite", "midway"), ("sqlite", "late"),
    ("postgresql", "early"), ("postgresql --stamp", "midway"), ("postgresql", "late")]]
CASES += [
    ("sqlite --stamp", "midway", signal.SIGTERM, "local"),
    # The signal reaches the client alone: the cluster's workers are not in
    # its process group.
    ("files", "midway", signal.SIGTERM, "scheduler"),
    ("sqlite", "midway", signal.SIGINT, "scheduler"),
]


@pytest.mark.parametrize("store,point,signum,cluster", [
    pytest.param(*case, id="%s-%s-%s-%s" % (case[0].replace(" --", "-"), case[1],
                                           NAMES[case[2]], case[3])) for case in CASES])
def test_a_stopped_run_keeps_what_it_did_and_the_rerun_writes_only_the_rest(
        store, point, signum, cluster, texts, request, tmp_path):
    markdowns, html = texts
    if store == "files":
        subject = Files(markdowns, html, tmp_path)
    else:
        kind, _, stamp = store.partition(" ")
        subject = Posts(kind, stamp == "--stamp", markdowns, html, request, tmp_path)
    shared = ["--scheduler", request.getfixturevalue("scheduler")]
    env = state_env(tmp_path)
    try:
        # Its own process group, as a shell gives a command.
        proc = rerender(*subject.args(*(["--workers", 2] if cluster == "local" else shared)),
                        env=env, start_new_session=True)
        try:
            deadline = time.monotonic() + 240
            while subject.done() < POINTS[point] * POSTS:
                assert proc.poll() is None and time.monotonic() < deadline, finish(proc)
                time.sleep(0.005)
            os.killpg(proc.pid, signum)
            status, out, err = finish(proc, timeout=120)
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.communicate()
        assert (status, out) == (128 + signum, ""), err
        lines = err.splitlines()
        assert re.fullmatch(subject.stopped_line(signum), lines[-1]), err
        for line in lines[:-1]:  # no worker's traceback or log
            assert PROGRESS.fullmatch(line) or CLUSTER_UP.fullmatch(line), err
        deadline = time.monotonic() + 30
        while live_processes_in_group(proc.pid):
            assert time.monotonic() < deadline, live_processes_in_group(proc.pid)
            time.sleep(0.1)
        done = subject.check()
        subject.after_stop(signum, lines[-1])

        status, _, err = finish(rerender(*subject.args(*shared), env=env))
        assert status == 0, err
        subject.check_rerun(err, done)
    finally:
        subject.close()
