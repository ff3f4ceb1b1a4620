"""python3 -m quorbel_markdown.rerender --db: posts re-rendered in place, in a
SQLite file and in a PostgreSQL server that the tests start for themselves
(the `postgres` fixture of conftest.py), while a site goes on editing them."""

import glob
import os
import random
import re
import signal
import sqlite3
import subprocess
import sys
import threading
import time

import pytest

from conftest import ROOT, golden_documents, posts_from, real_documents
# benchmarks/rerender_db_bench.py starts its server through this module.
from conftest import PostgresServer  # noqa: F401
from quorbel_markdown import __version__, render
from quorbel_markdown._database import (IdRange, RangeResult, Table, plan_ranges, quote,
                                        render_range)

pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning")  # Dask's use of Tornado

# Every name needs its quotes, and two hold the PostgreSQL driver's % sign.
TABLE = 'site posts "live"; --'
ID, SOURCE, TARGET, STAMP = "Post Id", 'body %s', "html?", 'stamp "v"'
OLD = "<p>old</p>"


# --- one site's database, either kind -------------------------------------------

class Site:
    """A table of posts as a site keeps them, reached through the site's own
    connection."""

    def __init__(self, kind, url, connect):
        self.kind, self.url, self._connect = kind, url, connect
        self.conn = connect()

    def sql(self, text):
        """A statement written with ? and {names}, in this database's form."""
        names = {k: quote(v) for k, v in dict(t=TABLE, id=ID, src=SOURCE, dst=TARGET,
                                                stamp=STAMP).items()}
        if self.kind == "postgresql":
            # The names carry % signs, which the driver wants doubled.
            text = text.replace("?", "%s")
            names = {k: v.replace("%", "%%") for k, v in names.items()}
        return text.format(**names)

    def execute(self, text, params=(), conn=None):
        conn = conn or self.conn
        cur = conn.cursor()
        cur.execute(self.sql(text), params)
        found = cur.fetchall() if cur.description else None
        cur.close()
        if self.kind == "sqlite":
            conn.commit()
        return found

    def create(self, posts, source_type="TEXT", collation=""):
        self.execute("CREATE TABLE {t} ({id} BIGINT PRIMARY KEY, {src} %s %s, {dst} TEXT, "
                     "{stamp} TEXT)" % (source_type, collation))
        cur = self.conn.cursor()
        rows = [(i, md, OLD) for i, md in posts]
        if self.kind == "postgresql":
            from psycopg2.extras import execute_values  # one statement per row is slow
            execute_values(cur, self.sql("INSERT INTO {t} VALUES ? "), rows,
                           template="(%s, %s, %s, NULL)", page_size=5000)
        else:
            cur.executemany(self.sql("INSERT INTO {t} VALUES (?, ?, ?, NULL)"), rows)
        cur.close()
        self.conn.commit()
        # Every UPDATE of a row counts, whatever it writes.
        self.execute("CREATE TABLE updates (n INTEGER)")
        self.execute("INSERT INTO updates VALUES (0)")
        if self.kind == "sqlite":
            self.execute("CREATE TRIGGER counted AFTER UPDATE ON {t} "
                         "BEGIN UPDATE updates SET n = n + 1; END")
        else:
            self.execute("CREATE FUNCTION count_update() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$ BEGIN UPDATE updates SET n = n + 1; RETURN NEW; END $$")
            self.execute("CREATE TRIGGER counted AFTER UPDATE ON {t} "
                         "FOR EACH ROW EXECUTE FUNCTION count_update()")

    def rows(self):
        found = self.execute("SELECT {id}, {src}, {dst}, {stamp} FROM {t} ORDER BY {id}")
        return {i: (s, h, st) for i, s, h, st in found}

    def updates(self):
        return self.execute("SELECT n FROM updates")[0][0]

    def args(self, *more):
        return ["--db", self.url, "--table", TABLE, "--id", ID, "--source", SOURCE,
                "--target", TARGET, *more]

    def connect(self):
        return self._connect()

    def close(self):
        self.conn.close()


def open_site(kind, request, tmp_path):
    """An empty database of the kind named: a SQLite file in `tmp_path`, or
    a new database on the session's PostgreSQL server."""
    if kind == "sqlite":
        path = str(tmp_path / "site's db?.sqlite")
        return Site("sqlite", "sqlite:///" + path, lambda: sqlite3.connect(path, timeout=30))
    import psycopg2
    server = request.getfixturevalue("postgres")
    name = "site_%d" % random.randrange(1 << 40)
    admin = psycopg2.connect(server.url)
    admin.autocommit = True
    admin.cursor().execute("CREATE DATABASE " + name)
    admin.close()
    url = server.url.replace("/postgres?", "/%s?" % name)

    def connect():
        conn = psycopg2.connect(url)
        conn.autocommit = True  # each of the site's writes its own transaction
        return conn
    return Site("postgresql", url, connect)


@pytest.fixture(params=["sqlite", "postgresql"])
def site(request, tmp_path):
    made = open_site(request.param, request, tmp_path)
    yield made
    made.close()


# --- the posts ---------------------------------------------------------------------

@pytest.fixture(scope="session")
def posts(program_output):
    """(id, Markdown or None) with sparse ids, negative and beyond 32 bits,
    and the program's HTML for each Markdown."""
    documents = [open(p, "rb").read() for p in golden_documents()] + real_documents(120)
    # PostgreSQL's text holds no NUL; the SQLite test of bytes has one.
    texts = [d.decode("utf-8", "replace").replace("\0", "")
             for d in posts_from(documents, 560)]
    texts += ["caf\u00e9 \u65e5\u672c\u8a9e *\u0394* \U0001f600", "", "tab\tand\r\nCRLF",
              "# \u0417\u0430\u0433\u043e\u043b\u043e\u0432\u043e\u043a\n\n> \u00abq\u00bb"]
    rng = random.Random(18)
    ids, next_id = [], -(1 << 33)
    for _ in texts:
        ids.append(next_id)
        next_id += rng.choice([1, 2, 3, 97, 1 << 20])
    found = []
    for k, (i, text) in enumerate(zip(ids, texts)):
        found.append((i, None if k % 17 == 5 else text))
    unique = sorted({t for _, t in found if t is not None})
    html = dict(zip(unique, (h.decode("utf-8") for h in
                             program_output([t.encode("utf-8") for t in unique]))))
    return found, html


def rerender(*args, env=None, **kwargs):
    return subprocess.Popen([sys.executable, "-m", "quorbel_markdown.rerender", *map(str, args)],
                            cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=env, **kwargs)


def finish(proc, timeout=300):
    out, err = proc.communicate(timeout=timeout)
    return proc.returncode, out, err


def state_env(tmp_path):
    return dict(os.environ, XDG_STATE_HOME=str(tmp_path / "state"))


def summary(stderr):
    return stderr.strip().splitlines()[-1]


# --- whole runs ----------------------------------------------------------------------

def test_rows_get_the_programs_html_and_a_stamped_rerun_writes_nothing(site, posts, tmp_path,
                                                                      scheduler):
    found, html = posts
    site.create(found)
    rendered = [i for i, md in found if md is not None]
    nulls = len(found) - len(rendered)
    env = state_env(tmp_path)

    status, out, err = finish(rerender(*site.args("--stamp", STAMP, "--scheduler", scheduler,
                                                  "--batch", 40), env=env))
    assert (status, out) == (0, ""), err
    assert re.match(r"rerender: %d rows, %d rendered, %d written, .* posts/s; "
                    r"%d rows with NULL Markdown skipped$"
                    % (len(found), len(rendered), len(rendered), nulls), summary(err)), err
    rows = site.rows()
    stamp = "quorbel_markdown %s " % __version__
    for i, md in found:
        source, got, stamped = rows[i]
        assert source == md
        if md is None:
            assert (got, stamped) == (OLD, None)
        else:
            assert got == html[md], i
            assert stamped.startswith(stamp) and len(stamped) == len(stamp) + 32
    assert len({st for _, _, st in rows.values() if st}) == 1
    assert site.updates() == len(rendered)

    # Everything is stamped as this run would stamp it: no row is written.
    status, _, err = finish(rerender(*site.args("--stamp", STAMP, "--scheduler", scheduler), env=env))
    assert status == 0, err
    assert site.updates() == len(rendered)
    assert ", 0 rendered, 0 written," in summary(err)
    assert "; %d already stamped as this run would;" % len(rendered) in summary(err)

    # Other options make every stamp stale, and only the edited row is
    # stale after that.
    site.execute("UPDATE {t} SET {src} = ? WHERE {id} = ?", ("line\nbreak", rendered[3]))
    before = site.updates()
    status, _, err = finish(rerender(*site.args("--stamp", STAMP, "--scheduler", scheduler,
                                                "--option", "hard_breaks=false"), env=env))
    assert status == 0, err
    assert site.updates() == before + len(rendered)
    rows = site.rows()
    assert rows[rendered[3]][1] == "<p>line\nbreak</p>\n"
    for i in rendered[:50]:
        assert rows[i][1] == render(rows[i][0], hard_breaks=False)
    # The stamps are the record: none is kept beside the database.
    assert not (tmp_path / "state").exists()


def test_a_site_editing_during_the_run_never_gets_html_of_an_old_text(site, posts, tmp_path,
                                                                    scheduler):
    found, html = posts
    site.create(found)
    ids = [i for i, md in found if md is not None]
    stop = threading.Event()
    edits = []

    def edit():
        # The site's own write: new Markdown and its HTML in one statement.
        conn = site.connect()
        rng = random.Random(7)
        k = 0
        while not stop.is_set():
            i = rng.choice(ids)
            text = "edit %d of *post* %d" % (k, i)
            site.execute("UPDATE {t} SET {src} = ?, {dst} = ? WHERE {id} = ?",
                         (text, render(text), i), conn=conn)
            edits.append(i)
            k += 1
            time.sleep(0.002)
        conn.close()

    editor = threading.Thread(target=edit)
    editor.start()
    try:
        status, out, err = finish(rerender(*site.args("--scheduler", scheduler, "--batch", 25),
                                           env=state_env(tmp_path)))
    finally:
        stop.set()
        editor.join()
    assert (status, out) == (0, ""), err
    assert edits
    for i, (source, got, _) in site.rows().items():
        assert got == (OLD if source is None else render(source)), i
    changed = re.search(r"; (\d+) changed underneath", summary(err))
    written = int(re.search(r", (\d+) written,", summary(err)).group(1))
    assert written + (int(changed.group(1)) if changed else 0) == len(ids)


def test_a_run_killed_at_any_moment_leaves_old_or_new_html_and_the_rerun_completes(
        posts, tmp_path, scheduler):
    found, html = posts
    many = [(k * 1000 + i % 1000, md) for k in range(8) for i, md in
            enumerate(md for _, md in found)]
    path = tmp_path / "site.db"
    site = Site("sqlite", "sqlite:///%s" % path, lambda: sqlite3.connect(str(path)))
    site.create(many)
    env = state_env(tmp_path)
    proc = rerender(*site.args("--workers", 2, "--batch", 20), env=env, start_new_session=True)
    try:
        deadline = time.monotonic() + 120
        while site.execute("SELECT count(*) FROM {t} WHERE {dst} <> ?", (OLD,))[0][0] == 0:
            assert proc.poll() is None and time.monotonic() < deadline
            time.sleep(0.005)
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
    rows = site.rows()
    new = [i for i, (s, h, _) in rows.items() if s is not None and h == html[s]]
    assert 0 < len(new) < len([md for _, md in many if md is not None])
    for i, (source, got, _) in rows.items():
        assert got == OLD or got == html[source], i

    status, _, err = finish(rerender(*site.args("--scheduler", scheduler, "--batch", 20),
                                     env=env))
    assert status == 0, err
    for i, (source, got, _) in site.rows().items():
        assert got == (OLD if source is None else html[source]), i
    # The record of the ranges done is gone once all are.
    assert not glob.glob(str(tmp_path / "state" / "quorbel_markdown" / "*.json"))
    site.close()


def test_a_run_stopped_partway_resumes_from_its_record(tmp_path, posts, scheduler):
    found, html = posts
    path = tmp_path / "site.db"
    site = Site("sqlite", "sqlite:///%s" % path, lambda: sqlite3.connect(str(path)))
    site.create(found)
    env = state_env(tmp_path)
    # A range that cannot be written: a trigger refuses one row.
    bad = [i for i, md in found if md is not None][300]
    site.execute("CREATE TRIGGER refuse BEFORE UPDATE ON {t} WHEN OLD.{id} = %d "
                 "BEGIN SELECT RAISE(ABORT, 'locked post'); END" % bad)
    status, _, err = finish(rerender(*site.args("--scheduler", scheduler, "--batch", 30), env=env))
    assert status == 1
    assert re.search(r"rerender: ids -?\d+\.\.-?\d+ failed: IntegrityError: locked post\n", err)
    assert "; 1 range failed" in err
    record = re.search(r"the ranges done are recorded in (\S+)\n", err).group(1)
    assert record.startswith(str(tmp_path / "state" / "quorbel_markdown"))
    before = site.updates()

    site.execute("DROP TRIGGER refuse")
    status, _, err = finish(rerender(*site.args("--scheduler", scheduler, "--batch", 30), env=env))
    assert status == 0, err
    assert "rerender: resuming: " in err and record in err
    # Only the failed range was rendered again: at most its 300 rows.
    assert 0 < site.updates() - before <= 300
    for i, (source, got, _) in site.rows().items():
        assert got == (OLD if source is None else html[source]), i
    assert not os.path.exists(record)
    site.close()


# --- one batch, without a cluster -----------------------------------------------------

def test_a_row_whose_markdown_changed_after_it_was_read_is_not_written(site):
    site.create([(1, "one"), (2, "Two"), (3, "three")], collation=
                'COLLATE NOCASE' if site.kind == "sqlite" else "")
    table = Table(site.url, TABLE, ID, SOURCE, TARGET)
    dialect = table.dialect
    # What a worker read, then the site's edits: a new text, and one that
    # only changes case (equal under the column's collation, not bytewise).
    read = [(1, "one", "<p>one</p>\n"), (2, "Two", "<p>Two</p>\n"), (3, "three", "<p>3</p>\n")]
    site.execute("UPDATE {t} SET {src} = 'edited' WHERE {id} = 1")
    site.execute("UPDATE {t} SET {src} = 'TWO' WHERE {id} = 2")
    if site.kind == "sqlite":
        read = [(i, s.encode(), h.encode()) for i, s, h in read]
    conn = dialect.connect()
    try:
        assert dialect.write(conn, table, None, read) == 1
    finally:
        conn.close()
    rows = site.rows()
    assert [rows[i][:2] for i in (1, 2, 3)] == [("edited", OLD), ("TWO", OLD),
                                               ("three", "<p>3</p>\n")]


def test_a_range_counts_what_it_skips(site):
    site.create([(10, "*a*"), (11, None), (12, "b"), (40, "c"), (41, "outside")])
    table = Table(site.url, TABLE, ID, SOURCE, TARGET, STAMP)
    result = render_range(table, IdRange(10, 40, 4), batch=2, stamped=True)
    assert result == RangeResult(10, 40, read=4, rendered=3, written=3, null=1,
                                 bytes_in=5, bytes_out=len("<p><em>a</em></p>\n<p>b</p>\n"
                                                           "<p>c</p>\n"))
    again = render_range(table, IdRange(10, 41, 5), batch=2, stamped=True)
    assert (again.read, again.rendered, again.written, again.fresh, again.null) == (5, 1, 1, 3, 1)
    rows = site.rows()
    assert [rows[i][1] for i in (10, 11, 12, 40, 41)] == [
        "<p><em>a</em></p>\n", OLD, "<p>b</p>\n", "<p>c</p>\n", "<p>outside</p>\n"]


@pytest.mark.parametrize("stop_at,done_through", [
    (1, 0),      # asked as the range begins: nothing is read or written
    (2, 0),      # asked before the first batch is written
    (4, 6),      # asked before the third: the second, then in flight, is finished
    (None, 11),  # never: the range is done to its last id
])
def test_a_stopped_range_writes_no_batch_after_the_stop_and_reports_those_written(
        site, monkeypatch, stop_at, done_through):
    from quorbel_markdown import _database
    site.create([(i, "post *%d*" % i) for i in range(1, 11)])
    asked = []

    def stop_requested(name):
        asked.append(name)
        return stop_at is not None and len(asked) >= stop_at

    monkeypatch.setattr(_database, "stop_requested", stop_requested)
    table = Table(site.url, TABLE, ID, SOURCE, TARGET)
    result = render_range(table, IdRange(1, 11, 10), batch=3, stop_event="the run's event")
    assert set(asked) == {"the run's event"}
    assert (result.first, result.last) == (1, done_through)
    rows_done = min(done_through, 10)
    assert (result.read, result.rendered, result.written) == (rows_done,) * 3
    assert site.updates() == result.written
    for i, (source, got, _) in site.rows().items():
        assert got == (render(source) if i <= done_through else OLD), i


def test_sqlite_markdown_that_is_not_utf8_gets_the_programs_bytes(tmp_path, program_output):
    path = tmp_path / "site.db"
    site = Site("sqlite", "sqlite:///%s" % path, lambda: sqlite3.connect(str(path)))
    site.create([(1, b"a\xff *b* \0"), (2, 42)], source_type="")
    render_range(Table(site.url, TABLE, ID, SOURCE, TARGET), IdRange(1, 2, 2))
    site.conn.text_factory = bytes
    rows = site.rows()
    assert [rows[1][1], rows[2][1]] == program_output([b"a\xff *b* \0", b"42"])
    site.close()


@pytest.mark.parametrize("ids,size,done,expected", [
    ([5, 6, 9, 1 << 40, -3], 2, [], [(-3, 5, 2), (6, 9, 2), (1 << 40, 1 << 40, 1)]),
    ([1, 2, 3, 4, 5, 6, 7], 3, [(3, 4)], [(1, 2, 2), (5, 7, 3)]),
    ([1, 2, 3, 4, 5, 6, 7], 10, [(0, 1), (6, 100)], [(2, 5, 4)]),
    ([], 3, [], []),
])
def test_ranges_cover_the_ids_not_done(tmp_path, ids, size, done, expected):
    path = tmp_path / "site.db"
    conn = sqlite3.connect(str(path))
    conn.execute('CREATE TABLE "t" ("i" INTEGER, "s" TEXT, "h" TEXT)')
    conn.executemany("INSERT INTO t VALUES (?, 'x', NULL)", [(i,) for i in ids + [None]])
    conn.commit()
    conn.close()
    table = Table("sqlite:///%s" % path, "t", "i", "s", "h")
    assert plan_ranges(table, size, done) == [IdRange(*e) for e in expected]


@pytest.mark.parametrize("name,quoted", [
    ("posts", '"posts"'), ('a"b', '"a""b"'), ('"', '""""'), ("x; DROP TABLE y", '"x; DROP TABLE y"'),
    ("caf\u00e9 %s ?", '"caf\u00e9 %s ?"'),
])
def test_names_are_quoted(name, quoted):
    assert quote(name) == quoted


# --- what cannot start ---------------------------------------------------------------

def _sqlite_site(tmp_path):
    path = tmp_path / "site.db"
    conn = sqlite3.connect(str(path))
    conn.execute('CREATE TABLE posts (id INTEGER PRIMARY KEY, body TEXT, html TEXT)')
    conn.execute('CREATE TABLE slugs (slug TEXT, body TEXT, html TEXT)')
    conn.execute("INSERT INTO slugs VALUES ('a-post', 'x', NULL)")
    conn.commit()
    conn.close()
    return "sqlite:///%s" % path


COLUMNS = ["--table", "posts", "--id", "id", "--source", "body", "--target", "html"]
DB_FAILURES = [
    (["--db", "mysql://h/site"] + COLUMNS, "unsupported database URL mysql://h/site"),
    (["--db", "site.db"] + COLUMNS, "not a database URL: site.db"),
    (["--db", "sqlite://site.db"] + COLUMNS, "a SQLite URL is sqlite:///PATH"),
    (["--db", "sqlite:///NOWHERE/site.db"] + COLUMNS, "no SQLite database at "),
    (["--db", "SQLITE", "--table", "post", "--id", "id", "--source", "body", "--target", "html"],
     'no table "post" in sqlite:///'),
    (["--db", "SQLITE", "--table", "posts", "--id", "id", "--source", "text", "--target", "html"],
     'no column "text" in "posts"'),
    (["--db", "SQLITE", "--table", "posts", "--id", "ID", "--source", "Body", "--target",
      "html", "--stamp", "made by"], 'no column "made by" in "posts"'),
    (["--db", "SQLITE", "--table", "slugs", "--id", "slug", "--source", "body", "--target",
      "html"], 'the id column "slug" holds text values such as \'a-post\''),
    (["--db", "SQLITE", "--table", "posts", "--id", "id", "--source", "body", "--target",
      "body"], "must name different columns"),
    (["--db", "SQLITE", "--table", "posts"], "--db needs --id --source --target"),
    (["--db", "SQLITE", "INPUT", "OUT"] + COLUMNS, "give either INPUT OUTPUT or --db"),
    (["INPUT", "OUT", "--table", "posts"], "--table applies to --db only"),
    (["--db", "postgresql:///site?host=NOWHERE&password=hunter2"] + COLUMNS,
     "cannot connect to postgresql:///site?host="),
]


@pytest.mark.parametrize("args,message", DB_FAILURES, ids=[m for _, m in DB_FAILURES])
def test_what_cannot_start_stops_with_status_2_and_one_line(tmp_path, args, message):
    url = _sqlite_site(tmp_path)
    args = [url if a == "SQLITE" else a.replace("NOWHERE", str(tmp_path / "nowhere"))
            for a in args]
    status, out, err = finish(rerender(*args, env=state_env(tmp_path)))
    assert (status, out) == (2, "")
    assert len(err.splitlines()) == 1, err
    assert err.startswith("rerender: ") and message in err, err
    assert "hunter2" not in err


@pytest.mark.parametrize("what,message", [
    ("down", 'cannot connect to postgresql:///postgres?host='),
    ("table", 'no table "site posts ""live""; --" in postgresql:///'),
    ("column", 'cannot read column "body %s" of "posts": column "body %s" does not exist'),
])
def test_postgresql_refusals_are_one_line(postgres, tmp_path, what, message):
    url = postgres.url
    table = TABLE
    if what == "down":
        url = url.replace(postgres.dir, str(tmp_path))  # no server listens there
    elif what == "column":
        import psycopg2
        conn = psycopg2.connect(url)
        conn.autocommit = True
        conn.cursor().execute('CREATE TABLE IF NOT EXISTS posts ("Post Id" INT, "html?" TEXT)')
        conn.close()
        table = "posts"
    status, out, err = finish(rerender("--db", url, "--table", table, "--id", ID, "--source",
                                       SOURCE, "--target", TARGET, env=state_env(tmp_path)))
    assert (status, out) == (2, "")
    assert len(err.splitlines()) == 1, err
    assert err.startswith("rerender: could not start: ") and message in err, err


def test_sqlite_rowid_is_an_id_for_a_table_without_an_integer_key(tmp_path):
    path = tmp_path / "site.db"
    conn = sqlite3.connect(str(path))
    conn.execute("CREATE TABLE notes (slug TEXT PRIMARY KEY, md TEXT, html TEXT)")
    conn.executemany("INSERT INTO notes VALUES (?, ?, NULL)",
                     [("b", "*two*"), ("a", "one"), ("c", None)])
    conn.commit()
    table = Table("sqlite:///%s" % path, "notes", "rowid", "md", "html")
    [id_range] = plan_ranges(table, 10)
    assert render_range(table, id_range).written == 2
    assert conn.execute("SELECT slug, html FROM notes ORDER BY slug").fetchall() == [
        ("a", "<p>one</p>\n"), ("b", "<p><em>two</em></p>\n"), ("c", None)]
    conn.close()


@pytest.mark.parametrize("url,expected", [
    ("sqlite:///site.db", "sqlite:///" + os.path.join(ROOT, "site.db")),
    ("sqlite:////var/lib/site.db", "sqlite:////var/lib/site.db"),
    ("postgresql://app:secret@db/site", "postgresql://app:secret@db/site"),
])
def test_workers_get_a_url_that_does_not_depend_on_their_directory(url, expected, monkeypatch):
    from quorbel_markdown._database import absolute_url, shown_url
    monkeypatch.chdir(ROOT)
    assert absolute_url(url) == expected
    assert "secret" not in shown_url(url) and "secret" not in repr(Table(url, "t", "i", "s", "h"))
