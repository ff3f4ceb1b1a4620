"""Partitions of a batch re-render.

A JSON Lines file is cut at line ends into partitions of about a fixed number
of bytes. The cut depends only on the file and that size, so a second run over
the same input finds the same partitions and can tell which are already done.

A worker renders one partition by reading its byte range straight from the
input file and writing the output file itself: only the small `Partition`
record and a small result cross the network, never posts or C++ objects.

An output partition is complete once its file stands under its final name.
It is written under a temporary name and renamed last, after the partition's
record (counts, malformed lines and the site options it was rendered with)
has been stored beside it, so a run that is killed leaves either a complete
partition or none, and a run with other options renders it again.
"""

from __future__ import annotations

import dataclasses
import json
import os
from typing import Any, Callable, Iterator

from . import render
from ._cluster import stop_requested
from ._site_options import SiteOptions, converter

# Where the records of complete partitions and the temporary files live,
# inside the output directory; hidden, so that OUTPUT/*.jsonl is the result.
STATE_DIR = ".rerender"
TEMP_SUFFIX = ".tmp"

_BOM = b"\xef\xbb\xbf"
_READ_CHUNK = 1 << 22


@dataclasses.dataclass(frozen=True)
class Partition:
    """One partition: the lines `first_line`..`last_line` (counted from 1) of
    `source`, which take its bytes `start`..`end`."""

    source: str
    start: int
    end: int
    first_line: int
    last_line: int
    source_size: int
    source_mtime_ns: int

    @property
    def lines(self) -> int:
        return self.last_line - self.first_line + 1

    @property
    def name(self) -> str:
        """The output file's name: the input's name and the line range, with
        fixed-width numbers so that names sort in input order."""
        stem = os.path.basename(self.source)
        if stem.endswith(".jsonl"):
            stem = stem[: -len(".jsonl")]
        return "%s.%09d-%09d.jsonl" % (stem, self.first_line, self.last_line)


def split_file(path: str, partition_bytes: int) -> list[Partition]:
    """Cuts one JSON Lines file into partitions of at least `partition_bytes`
    bytes (the last may be shorter), each ending at a line end."""
    if partition_bytes < 1:
        raise ValueError("partition size must be positive")
    info = os.stat(path)
    found: list[Partition] = []

    def add(start: int, end: int, first: int, last: int) -> None:
        found.append(Partition(path, start, end, first, last,
                               info.st_size, info.st_mtime_ns))

    offset = 0        # file offset of the current chunk
    part_start = 0    # file offset where the open partition starts
    part_first = 1    # number of its first line
    part_lines = 0    # complete lines it holds so far
    last_byte = b""
    with open(path, "rb") as f:
        while True:
            chunk = f.read(_READ_CHUNK)
            if not chunk:
                break
            i = 0
            while True:
                # The partition may end at the first line end from its last
                # allowed byte on.
                j = chunk.find(b"\n", max(part_start + partition_bytes - 1 - offset, i))
                if j < 0:
                    part_lines += chunk.count(b"\n", i)
                    break
                part_lines += chunk.count(b"\n", i, j + 1)
                add(part_start, offset + j + 1, part_first, part_first + part_lines - 1)
                part_first += part_lines
                part_lines = 0
                part_start = offset + j + 1
                i = j + 1
            offset += len(chunk)
            last_byte = chunk[-1:]
    if offset > part_start:
        unterminated = 1 if last_byte != b"\n" else 0
        add(part_start, offset, part_first, part_first + part_lines + unterminated - 1)
    return found


@dataclasses.dataclass
class PartitionResult:
    """What a worker reports for one partition."""

    name: str
    lines: int = 0
    posts: int = 0
    bytes_in: int = 0
    bytes_out: int = 0
    # (line number, reason) of every malformed line, in input order.
    malformed: list[tuple[int, str]] = dataclasses.field(default_factory=list)

    def to_json(self, part: Partition, options: SiteOptions) -> dict[str, Any]:
        record = dataclasses.asdict(self)
        record["partition"] = dataclasses.asdict(part)
        record["options"] = options.fingerprint()
        return record


def _json_type(value: Any) -> str:
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "a boolean"
    if isinstance(value, (int, float)):
        return "a number"
    if isinstance(value, list):
        return "an array"
    if isinstance(value, dict):
        return "an object"
    return "a string"


def convert_line(raw: bytes, convert: Callable[[bytes], bytes] = render
                 ) -> tuple[bytes | None, int, int, str | None]:
    """Converts one input line into its output line (with its line feed),
    the Markdown through `convert` (a Renderer's render for a site's options).

    Returns (output line, Markdown bytes, HTML bytes, None), or
    (None, 0, 0, reason) for a malformed line; a blank line gives
    (None, 0, 0, None) and is skipped.
    """
    if not raw.strip():
        return None, 0, 0, None
    try:
        post = json.loads(raw.decode("utf-8"))
    except UnicodeDecodeError as error:
        return None, 0, 0, "not valid UTF-8 (byte %d)" % (error.start + 1)
    except json.JSONDecodeError as error:
        return None, 0, 0, "bad JSON: %s at column %d" % (error.msg, error.colno)
    except ValueError as error:  # numbers too long to convert, and the like
        return None, 0, 0, "bad JSON: %s" % error
    except RecursionError:
        return None, 0, 0, "bad JSON: nested too deeply"
    if not isinstance(post, dict):
        return None, 0, 0, "not a JSON object but %s" % _json_type(post)
    post_id = post.get("id")
    if post_id is None:
        return None, 0, 0, "no id" if "id" not in post else "id is null"
    if "markdown" not in post:
        return None, 0, 0, "no markdown"
    markdown = post["markdown"]
    if not isinstance(markdown, str):
        return None, 0, 0, "markdown is %s, not a string" % _json_type(markdown)
    # The same conversion as render() on a str: escaped surrogates stand for
    # the bytes they escape, and the HTML's bytes come back the same way.
    try:
        source = markdown.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError as error:
        return None, 0, 0, ("markdown holds a lone surrogate U+%04X at character %d"
                            % (ord(markdown[error.start]), error.start + 1))
    html = convert(source)
    # ASCII JSON: several times faster to write than UTF-8 JSON, and HTML
    # bytes that are not UTF-8 (from such bytes in the Markdown) leave as the
    # same \udcXX escapes as every other character outside ASCII.
    line = json.dumps({"id": post_id, "html": html.decode("utf-8", "surrogateescape")})
    return line.encode("ascii") + b"\n", len(source), len(html), None


def _lines(data: bytes) -> Iterator[bytes]:
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return iter(lines)


def _write_file(path: str, data: bytes, durable: bool) -> None:
    with open(path, "wb") as f:
        f.write(data)
        if durable:
            f.flush()
            os.fsync(f.fileno())


def render_partition(part: Partition, output_dir: str,
                     options: SiteOptions = SiteOptions(),
                     stop_event: str | None = None) -> PartitionResult | None:
    """Renders one partition into `output_dir`; runs on a worker. None when
    the run was stopped (see stop_requested) before the partition began."""
    if stop_requested(stop_event):
        return None
    convert = converter(options)
    with open(part.source, "rb") as f:
        f.seek(part.start)
        data = f.read(part.end - part.start)
        if len(data) != part.end - part.start or os.fstat(f.fileno()).st_size != part.source_size:
            raise RuntimeError("%s changed while it was being re-rendered" % part.source)
    result = PartitionResult(part.name)
    out: list[bytes] = []
    for number, raw in enumerate(_lines(data), part.first_line):
        if number == 1 and raw.startswith(_BOM):
            raw = raw[len(_BOM):]
        result.lines += 1
        line, size_in, size_out, problem = convert_line(raw, convert)
        if problem is not None:
            result.malformed.append((number, problem))
        elif line is not None:
            out.append(line)
            result.posts += 1
            result.bytes_in += size_in
            result.bytes_out += size_out

    state_dir = os.path.join(output_dir, STATE_DIR)
    # Every temporary name ends in TEMP_SUFFIX, which no final name does.
    temp_output = os.path.join(state_dir, "%s.%d%s" % (part.name, os.getpid(), TEMP_SUFFIX))
    temp_record = os.path.join(state_dir, "%s.json.%d%s" % (part.name, os.getpid(), TEMP_SUFFIX))
    # The output must be on disk before its name says it is complete; a
    # record lost or cut by a crash only gets its partition rendered again.
    _write_file(temp_output, b"".join(out), durable=True)
    _write_file(temp_record, json.dumps(result.to_json(part, options)).encode("utf-8"),
                durable=False)
    os.replace(temp_record, partition_record_path(output_dir, part))
    # Last: from here on the partition counts as complete.
    os.replace(temp_output, os.path.join(output_dir, part.name))
    return result


def library_version() -> str:
    """The version of the package a worker imports. The client runs it on
    every worker of a cluster, whatever version that worker has: it stays
    here, where every version of the package has had it."""
    from . import __version__
    return __version__


def partition_record_path(output_dir: str, part: Partition) -> str:
    """The file beside the output that keeps a complete partition's record."""
    return os.path.join(output_dir, STATE_DIR, part.name + ".json")


def completed(output_dir: str, part: Partition,
              options: SiteOptions = SiteOptions()) -> PartitionResult | None:
    """The result of an earlier run for `part`, when its output is complete
    and was made from the same input with the same options; None when it
    must be rendered."""
    if not os.path.isfile(os.path.join(output_dir, part.name)):
        return None
    try:
        with open(partition_record_path(output_dir, part), "rb") as f:
            record = json.load(f)
        if record.pop("partition") != dataclasses.asdict(part):
            return None
        # Records from before options existed were made with none.
        if record.pop("options", []) != options.fingerprint():
            return None
        record["malformed"] = [(int(n), str(why)) for n, why in record["malformed"]]
        return PartitionResult(**record)
    except (OSError, ValueError, TypeError, KeyError, AttributeError):
        return None
