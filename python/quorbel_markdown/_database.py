"""Re-rendering posts where a site keeps them: a table of SQLite or PostgreSQL.

The client cuts the table into ranges of the id column; each range is a Dask
task. A worker opens its own connection, reads its range a batch at a time in
id order, renders the batch outside any transaction, and writes it back in
one short transaction per batch. A row is written only when its Markdown is
still the text the worker read (a compare-and-set on the source), so an edit
made by the site meanwhile is never overwritten with HTML of the old text: the
row is counted as changed underneath and left to the site's own write.

Table and column names are the operator's identifiers: they are always
double-quoted (embedded quotes doubled), never pasted bare; every value is a
parameter.
"""

from __future__ import annotations

import concurrent.futures
import dataclasses
import hashlib
import json
import os
import re
import urllib.parse
from typing import Any, Callable, Iterator

from . import __version__
from ._cluster import stop_requested
from ._site_options import SiteOptions, converter

# How long a SQLite writer waits for the site's own transactions before it
# gives up on a batch; the site waits on ours no longer than one batch takes.
SQLITE_BUSY_SECONDS = 30.0
# PostgreSQL cuts longer names to this many bytes, silently: such a name
# could then stand for another column.
PG_NAME_BYTES = 63


class DatabaseError(Exception):
    """A database cannot be used; the message is one line."""


def one_line(error: BaseException) -> str:
    """A driver's message on one line (PostgreSQL's span several)."""
    text = " ".join(part.strip() for part in str(error).splitlines() if part.strip())
    return text or type(error).__name__


def quote(name: str) -> str:
    """An identifier as both SQLite and PostgreSQL read it quoted."""
    if not name:
        raise DatabaseError("an empty name is not an identifier")
    if "\x00" in name:
        raise DatabaseError("the name %r holds a NUL character" % name)
    return '"' + name.replace('"', '""') + '"'


@dataclasses.dataclass(frozen=True, repr=False)
class Table:
    """Where the posts are: the database, the table and its columns. It
    travels to the workers with each range, so its repr hides a password the
    URL may hold (Dask logs the arguments of failed tasks)."""

    url: str
    table: str
    id: str
    source: str
    target: str
    stamp: str | None = None

    def __repr__(self) -> str:
        return "Table(%s, %r)" % (shown_url(self.url), self.table)

    @property
    def dialect(self) -> "_Dialect":
        return dialect_for(self.url)

    def identity(self) -> dict[str, Any]:
        """What a progress record is kept for: the table and its columns,
        the URL without its password."""
        return {"url": shown_url(self.url), "table": self.table, "id": self.id,
                "source": self.source, "target": self.target, "stamp": self.stamp}


def shown_url(url: str) -> str:
    """The URL with any password replaced, for messages and records."""
    url = re.sub(r"^([A-Za-z][A-Za-z0-9+.-]*://[^/@:?#]*:)[^/@?#]*@", r"\1***@", url)
    return re.sub(r"([?&]password=)[^&#]*", r"\1***", url)


def stamp_value(options: SiteOptions) -> str:
    """The fingerprint of what makes a row's HTML: the library's version and
    the site options (the proxy's key only as a keyed digest)."""
    digest = hashlib.sha256(json.dumps(options.fingerprint(), sort_keys=True)
                            .encode("utf-8")).hexdigest()
    return "quorbel_markdown %s %s" % (__version__, digest[:32])


@dataclasses.dataclass(frozen=True)
class IdRange:
    """The rows whose id is in first..last; `rows` of them when planned."""

    first: int
    last: int
    rows: int


@dataclasses.dataclass
class RangeResult:
    """What a worker reports for one range: the ids first..last are done
    (the whole range, or the part of it before a stop; none when last <
    first), and what became of their rows."""

    first: int
    last: int
    read: int = 0           # rows read
    rendered: int = 0       # rows rendered
    written: int = 0        # rows whose HTML was written
    fresh: int = 0          # rows skipped: their stamp was already this run's
    null: int = 0           # rows skipped: NULL Markdown
    changed: int = 0        # rows whose Markdown changed after they were read
    bytes_in: int = 0
    bytes_out: int = 0

    def add(self, other: "RangeResult") -> None:
        """Counts the rows of `other`, a batch of this range, as done."""
        for field in dataclasses.fields(self)[2:]:
            setattr(self, field.name, getattr(self, field.name) + getattr(other, field.name))


# --- the two databases -------------------------------------------------------

class _Dialect:
    """What differs between the two databases; the rest of this module asks
    the dialect rather than which database it is."""

    param = "?"  # a parameter's placeholder in a statement
    # The database's URL as every worker reads it, wherever it runs.
    url = ""

    def connect(self):
        raise NotImplementedError

    def ident(self, name: str) -> str:
        """A quoted identifier, ready for a statement with parameters."""
        return quote(name)

    def is_same(self, column: str) -> str:
        """column IS the parameter, NULL included."""
        raise NotImplementedError

    def read_source(self, column: str) -> str:
        """The expression that reads the Markdown `column` (quoted) for the
        renderer."""
        return column

    def check_name(self, name: str) -> None:
        quote(name)

    def prepare(self, conn) -> str | None:
        """Whatever the database needs before a run; a note for the operator."""
        return None

    def missing_column(self, conn, table: Table, columns: list[str]) -> str | None:
        """A column of `columns` that the table lacks, or None."""
        return None

    def select_ids(self, conn, table: Table) -> Iterator[Any]:
        raise NotImplementedError

    def fetch(self, conn, query: str, params: tuple) -> list[tuple]:
        cur = conn.cursor()
        try:
            cur.execute(query, params)
            return cur.fetchall()
        finally:
            cur.close()

    def write(self, conn, table: Table, stamp: str | None,
              rows: list[tuple[int, Any, Any]]) -> int:
        """Writes (id, source read, html) rows in one transaction, each only
        if its source is still the one read; returns the number written."""
        raise NotImplementedError


def _digest(source: str | bytes) -> bytes:
    return hashlib.sha256(source if isinstance(source, bytes)
                          else source.encode("utf-8")).digest()


def _ascii_lower(name: str) -> str:
    # SQLite matches names without regard to case, for ASCII letters only.
    return name.translate(_ASCII_LOWER)


_ASCII_LOWER = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


class _SQLite(_Dialect):
    def __init__(self, path: str) -> None:
        self.path = path
        # The path is absolute (dialect_for made it so, from the client's
        # working directory): workers elsewhere find the same file.
        self.url = "sqlite:///" + path

    def connect(self):
        import sqlite3
        if not os.path.isfile(self.path):
            raise DatabaseError("no SQLite database at %s" % self.path)
        # mode=rw: never create an empty database in place of a missing one.
        uri = "file:%s?mode=rw" % urllib.parse.quote(self.path)
        try:
            conn = sqlite3.connect(uri, uri=True, timeout=SQLITE_BUSY_SECONDS,
                                   isolation_level=None, check_same_thread=False)
        except sqlite3.Error as error:
            raise DatabaseError("cannot open %s: %s" % (self.path, one_line(error))) from error
        # Markdown is read as its bytes, whatever the column holds, and the
        # HTML is the program's bytes for them.
        conn.text_factory = bytes
        return conn

    def is_same(self, column: str) -> str:
        return "%s IS ?" % column

    def read_source(self, column: str) -> str:
        # The bytes stored, whatever the value's type: text in any encoding,
        # a blob, or a number (as its text).
        return "CAST(%s AS BLOB)" % column

    def prepare(self, conn) -> str | None:
        # WAL lets the site read while a batch is being written, and write
        # between our batches; it stays the database's mode afterwards.
        import sqlite3
        try:
            mode = conn.execute("PRAGMA journal_mode=WAL").fetchone()[0]
        except sqlite3.Error as error:
            return "cannot switch %s to WAL (%s); batches lock out the site's " \
                   "readers while they are written" % (self.path, one_line(error))
        if isinstance(mode, bytes):
            mode = mode.decode()
        if mode.lower() != "wal":
            return "%s stays in journal mode %s (WAL is not possible there); batches " \
                   "lock out the site's readers while they are written" % (self.path, mode)
        return None

    def missing_column(self, conn, table: Table, columns: list[str]) -> str | None:
        # SQLite reads a double-quoted name that is no column as a string:
        # every name is checked against the table's own columns first.
        found = {_ascii_lower(row[0].decode("utf-8") if isinstance(row[0], bytes) else row[0])
                 for row in conn.execute("SELECT name FROM pragma_table_xinfo(?)",
                                         (table.table,))}
        if not found:
            raise DatabaseError("no table %s in %s" % (quote(table.table), table.url))
        for column in columns:
            if _ascii_lower(column) not in found and not (
                    column == table.id and _ascii_lower(column) in ("rowid", "oid", "_rowid_")):
                return column
        return None

    def select_ids(self, conn, table: Table) -> Iterator[Any]:
        q_id = quote(table.id)
        cur = conn.execute("SELECT %s FROM %s WHERE %s IS NOT NULL ORDER BY %s"
                           % (q_id, quote(table.table), q_id, q_id))
        for (value,) in cur:
            yield value

    def write(self, conn, table: Table, stamp: str | None,
              rows: list[tuple[int, Any, Any]]) -> int:
        sets = "%s = CAST(? AS TEXT)" % quote(table.target)
        if stamp is not None:
            sets += ", %s = ?" % quote(table.stamp)
        # Compared as bytes: a column's collation (NOCASE, say) would take
        # an edit that only changes case for the text that was read.
        query = ("UPDATE %s SET %s WHERE %s = ? AND CAST(%s AS BLOB) = ?"
                 % (quote(table.table), sets, quote(table.id), quote(table.source)))
        params = [((html, stamp, row_id, source) if stamp is not None
                   else (html, row_id, source)) for row_id, source, html in rows]
        conn.execute("BEGIN IMMEDIATE")
        try:
            written = 0
            for p in params:
                written += conn.execute(query, p).rowcount
            conn.execute("COMMIT")
        except BaseException:
            conn.execute("ROLLBACK")
            raise
        return written


class _PostgreSQL(_Dialect):
    param = "%s"

    def __init__(self, url: str) -> None:
        self.url = url

    def connect(self):
        try:
            import psycopg2
        except ImportError as error:
            raise DatabaseError("PostgreSQL needs psycopg2 (on Debian the package "
                                "python3-psycopg2): %s" % error) from error
        try:
            conn = psycopg2.connect(self.url, application_name="quorbel_markdown rerender")
        except psycopg2.Error as error:
            raise DatabaseError("cannot connect to %s: %s"
                                % (shown_url(self.url), one_line(error))) from error
        # Each statement its own transaction: a batch is written by a single
        # statement, so it is all or nothing, and no read holds a snapshot.
        conn.autocommit = True
        return conn

    def ident(self, name: str) -> str:
        # The driver reads % in a statement as its own: a name may hold one.
        return quote(name).replace("%", "%%")

    def check_name(self, name: str) -> None:
        quote(name)
        if len(name.encode("utf-8")) > PG_NAME_BYTES:
            raise DatabaseError("the name %r is longer than PostgreSQL's %d bytes"
                                % (name, PG_NAME_BYTES))

    def is_same(self, column: str) -> str:
        return "%s IS NOT DISTINCT FROM %%s" % column

    def select_ids(self, conn, table: Table) -> Iterator[Any]:
        q_id = self.ident(table.id)
        query = ("SELECT %s FROM %s WHERE %s IS NOT NULL ORDER BY %s"
                 % (q_id, self.ident(table.table), q_id, q_id))
        # A server-side cursor, so that the client never holds every id.
        conn.autocommit = False
        try:
            cur = conn.cursor(name="quorbel_markdown_ids")
            cur.itersize = 20000
            cur.execute(query, ())
            for (value,) in cur:
                yield value
            cur.close()
        finally:
            conn.rollback()
            conn.autocommit = True

    def write(self, conn, table: Table, stamp: str | None,
              rows: list[tuple[int, Any, Any]]) -> int:
        from psycopg2.extras import execute_values
        # One statement: the batch is written whole or not at all. The
        # source read is compared through its SHA-256, of its UTF-8 bytes
        # whatever the server's encoding and the column's collation: sending
        # the text itself back would double the statement, whose parsing is
        # most of the cost of a write.
        sets = "%s = _qm_v.html" % self.ident(table.target)
        names = "id, html, src"
        if stamp is not None:
            sets += ", %s = _qm_v.stamp" % self.ident(table.stamp)
            names += ", stamp"
        text = ("UPDATE %s AS _qm_t SET %s FROM (VALUES %%s) AS _qm_v(%s) "
                "WHERE _qm_t.%s = _qm_v.id "
                "AND sha256(convert_to(_qm_t.%s, 'UTF8')) = _qm_v.src "
                "RETURNING 1" % (self.ident(table.table), sets, names,
                                 self.ident(table.id), self.ident(table.source)))
        values = [(i, h, _digest(s)) if stamp is None else (i, h, _digest(s), stamp)
                  for i, s, h in rows]
        cur = conn.cursor()
        try:
            found = execute_values(cur, text, values,
                                   template="(%s, %s, %s)" if stamp is None
                                   else "(%s, %s, %s, %s)",
                                   page_size=len(values), fetch=True)
        finally:
            cur.close()
        return len(found)


def absolute_url(url: str) -> str:
    """The URL as workers elsewhere must see it: a SQLite path made absolute
    (from the client's working directory)."""
    return dialect_for(url).url


def dialect_for(url: str) -> _Dialect:
    scheme, colon, _ = url.partition(":")
    scheme = scheme.lower() if colon else ""
    if scheme == "sqlite":
        if not url.startswith("sqlite:///") or len(url) == len("sqlite:///"):
            raise DatabaseError("a SQLite URL is sqlite:///PATH (sqlite:////var/lib/site.db "
                                "for an absolute path), not %s" % url)
        path = url[len("sqlite:///"):]
        if path == ":memory:":
            raise DatabaseError("an in-memory SQLite database holds no site's posts")
        return _SQLite(os.path.abspath(path))
    if scheme in ("postgresql", "postgres"):
        return _PostgreSQL(url)
    raise DatabaseError("unsupported database URL %s: give sqlite:///PATH or a "
                        "postgresql:// URL" % shown_url(url) if scheme else
                        "not a database URL: %s (give sqlite:///PATH or a postgresql:// URL)"
                        % shown_url(url))


# --- the client's side: checks and the ranges ------------------------------------

def check_table(table: Table) -> tuple[str | None, int]:
    """Connects, checks that the table and its columns exist, and readies the
    database for the run; returns a note for the operator (or None) and the
    number of rows whose id is NULL (which the run cannot address)."""
    dialect = table.dialect
    for name in (table.table, table.id, table.source, table.target, table.stamp):
        if name is not None:
            dialect.check_name(name)
    columns = [table.id, table.source, table.target] + ([table.stamp] if table.stamp else [])
    if len(set(columns)) != len(columns):
        raise DatabaseError("--id, --source, --target and --stamp must name different columns")
    conn = dialect.connect()
    try:
        missing = dialect.missing_column(conn, table, columns)
        if missing is not None:
            raise DatabaseError("no column %s in %s" % (quote(missing), quote(table.table)))
        for column in columns:
            try:
                dialect.fetch(conn, "SELECT %s FROM %s WHERE 1 = 0"
                              % (dialect.ident(column), dialect.ident(table.table)), ())
            except DatabaseError:
                raise
            except Exception as error:
                if _missing_table(dialect, conn, table):
                    raise DatabaseError("no table %s in %s" % (quote(table.table),
                                                               shown_url(table.url))) from error
                raise DatabaseError("cannot read column %s of %s: %s"
                                    % (quote(column), quote(table.table), one_line(error))) from error
        null_ids = dialect.fetch(conn, "SELECT count(*) FROM %s WHERE %s IS NULL"
                                 % (dialect.ident(table.table), dialect.ident(table.id)), ())[0][0]
        note = dialect.prepare(conn)
    finally:
        conn.close()
    return note, int(null_ids)


def _missing_table(dialect: _Dialect, conn, table: Table) -> bool:
    try:
        dialect.fetch(conn, "SELECT 1 FROM %s WHERE 1 = 0" % dialect.ident(table.table), ())
        return False
    except Exception:
        return True


def plan_ranges(table: Table, rows_per_range: int,
         done: list[tuple[int, int]] = ()) -> list[IdRange]:
    """Ranges of about `rows_per_range` rows, in id order, over the ids now in
    the table and outside the ranges `done` (from an earlier run). Only integer
    ids can be cut into ranges."""
    dialect = table.dialect
    done = sorted(done)
    ranges: list[IdRange] = []
    conn = dialect.connect()
    try:
        first = last = None
        count = 0
        d = 0
        for value in dialect.select_ids(conn, table):
            if type(value) is not int:
                kind = {"bytes": "text", "str": "text", "float": "real",
                        "Decimal": "numeric"}.get(type(value).__name__, type(value).__name__)
                raise DatabaseError(
                    "the id column %s holds %s values such as %r: only integer ids can "
                    "be cut into ranges (in SQLite, --id rowid is one for any table "
                    "with rowids)" % (quote(table.id), kind,
                                      value.decode("utf-8", "replace")
                                      if isinstance(value, bytes) else value))
            while d < len(done) and done[d][1] < value:
                d += 1
            if d < len(done) and done[d][0] <= value:
                # Done before: close the open range so that none spans it.
                if count:
                    ranges.append(IdRange(first, last, count))
                    count = 0
                continue
            if count == 0:
                first = value
            last = value
            count += 1
            if count == rows_per_range:
                ranges.append(IdRange(first, last, count))
                count = 0
        if count:
            ranges.append(IdRange(first, last, count))
    except DatabaseError:
        raise
    except Exception as error:
        raise DatabaseError("cannot read the ids of %s: %s"
                            % (quote(table.table), one_line(error))) from error
    finally:
        conn.close()
    return ranges


# --- the worker's side -------------------------------------------------------------

def render_batch(rows: list[tuple], convert: Callable[[Any], Any],
                 result: RangeResult) -> list[tuple[int, Any, Any]]:
    """The (id, source, html) to write for rows (id, source, fresh) read."""
    out = []
    for row_id, source, fresh in rows:
        result.read += 1
        if fresh:
            result.fresh += 1
            continue
        if source is None:
            result.null += 1
            continue
        if isinstance(source, memoryview):
            source = bytes(source)
        html = convert(source)
        result.rendered += 1
        result.bytes_in += len(source if isinstance(source, bytes) else source.encode("utf-8"))
        result.bytes_out += len(html if isinstance(html, bytes) else html.encode("utf-8"))
        out.append((row_id, source, html))
    return out


def read_query(table: Table, dialect: _Dialect, with_stamp: bool) -> str:
    """Up to a batch of rows of a range after a given id: (id, source, fresh).
    With a stamp, a fresh row's source stays in the database."""
    q_id, q_table = dialect.ident(table.id), dialect.ident(table.table)
    p = dialect.param
    source = dialect.read_source(dialect.ident(table.source))
    if with_stamp:
        same = dialect.is_same(dialect.ident(table.stamp))
        columns = "%s, CASE WHEN %s THEN NULL ELSE %s END, CASE WHEN %s THEN 1 ELSE 0 END" % (
            q_id, same, source, same)
    else:
        columns = "%s, %s, 0" % (q_id, source)
    return ("SELECT %s FROM %s WHERE %s > %s AND %s <= %s ORDER BY %s LIMIT %s"
            % (columns, q_table, q_id, p, q_id, p, q_id, p))


def render_range(table: Table, id_range: IdRange, options: SiteOptions = SiteOptions(),
                 batch: int = 500, stamped: bool = False,
                 stop_event: str | None = None) -> RangeResult:
    """Renders and writes one range, a batch per transaction; runs on a
    worker. Once the run is stopped (see stop_requested) no further batch is
    written: the result then covers the batches written before."""
    result = RangeResult(id_range.first, id_range.first - 1)
    if stop_requested(stop_event):
        return result
    dialect = table.dialect
    convert = converter(options)
    stamp = stamp_value(options) if stamped and table.stamp else None
    query = read_query(table, dialect, stamp is not None)
    reader = dialect.connect()
    try:
        writer = dialect.connect()
        try:
            _write_range(dialect, reader, writer, table, id_range, query, stamp, batch,
                         convert, result, lambda: stop_requested(stop_event))
        finally:
            writer.close()
    except DatabaseError:
        raise
    except Exception as error:
        # The driver's own exceptions may not survive the trip to the client.
        raise DatabaseError("%s: %s" % (type(error).__name__, one_line(error))) from None
    finally:
        reader.close()
    return result


def _write_range(dialect: _Dialect, reader, writer, table: Table, id_range: IdRange,
                 query: str, stamp: str | None, batch: int, convert: Callable[[Any], Any],
                 result: RangeResult, stopped: Callable[[], bool]) -> None:
    # A batch is written, on a connection of its own, while the next is read
    # and rendered: the database's share of the work (PostgreSQL compressing
    # the HTML, above all) then runs beside ours instead of after it. One
    # write at a time, in id order. A batch counts in `result`, and its ids
    # as done, once its transaction has committed.
    def settle(pending: tuple[concurrent.futures.Future, RangeResult]) -> None:
        future, counts = pending
        written = future.result()
        counts.written = written
        counts.changed = counts.rendered - written
        result.add(counts)
        result.last = counts.last

    after = id_range.first - 1
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        pending = None
        while after < id_range.last:
            params = ((stamp, stamp) if stamp is not None else ()) + (after, id_range.last, batch)
            rows = dialect.fetch(reader, query, params)
            if not rows:
                break
            after = rows[-1][0]
            counts = RangeResult(id_range.first, after)
            todo = render_batch(rows, convert, counts)
            if pending is not None:
                settle(pending)
                pending = None
            # Asked last thing before the batch is written: a stop asked
            # meanwhile leaves it unwritten.
            if stopped():
                return
            if todo:
                pending = (pool.submit(dialect.write, writer, table, stamp, todo), counts)
            else:
                result.add(counts)
                result.last = after
        if pending is not None:
            settle(pending)
    result.last = id_range.last


# --- the progress record -------------------------------------------------------

def state_directory(environ=os.environ) -> str:
    base = environ.get("XDG_STATE_HOME") or os.path.join(os.path.expanduser("~"), ".local", "state")
    return os.path.join(base, "quorbel_markdown")


def progress_record_path(table: Table, options: SiteOptions, environ=os.environ) -> str:
    """The file that keeps the ranges done by a run without a stamp column;
    one per table, columns, options and library version."""
    key = json.dumps({"table": table.identity(), "options": options.fingerprint(),
                      "version": __version__}, sort_keys=True)
    name = "rerender-%s.json" % hashlib.sha256(key.encode("utf-8")).hexdigest()[:24]
    return os.path.join(state_directory(environ), name)


def load_progress_record(path: str) -> list[tuple[int, int]]:
    try:
        with open(path, "rb") as f:
            record = json.load(f)
        return [(int(a), int(b)) for a, b in record["done"]]
    except FileNotFoundError:
        return []
    except (OSError, ValueError, TypeError, KeyError) as error:
        raise DatabaseError("the progress record %s is unreadable (%s); remove it to "
                            "render every row" % (path, error)) from error


def save_progress_record(path: str, table: Table, done: list[tuple[int, int]]) -> None:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temp = "%s.%d.tmp" % (path, os.getpid())
    with open(temp, "w", encoding="utf-8") as f:
        json.dump({"table": table.identity(), "done": sorted(done)}, f)
    os.replace(temp, path)
