"""python3 -m quorbel_markdown.rerender: the split into partitions, the lines,
whole runs on a local cluster of two worker processes, site options, and the
ways a run stops: refused at start-up, or by Ctrl-C."""

import json
import os
import re
import signal
import subprocess
import sys
import time

import pytest

from conftest import ROOT, golden_documents, posts_from, real_documents
from quorbel_markdown import Renderer, _partitions
from quorbel_markdown._partitions import (Partition, completed, convert_line, render_partition,
                                          split_file)
from quorbel_markdown._site_options import SiteOptions

POSTS = 3000
PARTITION_BYTES = 48 << 10


# --- the split ---------------------------------------------------------------

@pytest.mark.parametrize("content", [
    b"", b"a\n", b"a", b"\n\n\n", b"abc\ndef\nghi\n", b"abc\ndef\nghi",
    b"x" * 100 + b"\n" + b"y\n" * 50 + b"zz", b"a\r\nb\r\n" * 40,
], ids=repr)
@pytest.mark.parametrize("size", [1, 2, 7, 64, 1 << 20])
def test_partitions_cover_the_file_at_line_ends(tmp_path, content, size):
    path = tmp_path / "in.jsonl"
    path.write_bytes(content)
    parts = split_file(str(path), size)
    lines = content.split(b"\n")
    if content.endswith(b"\n") or not content:
        lines.pop()
    assert sum(p.lines for p in parts) == len(lines)
    offset, line = 0, 1
    for part in parts:
        assert (part.start, part.first_line) == (offset, line)
        piece = content[part.start:part.end]
        assert piece.endswith(b"\n") or part.end == len(content)
        assert part.end - part.start >= size or part is parts[-1]
        # No line end before the partition's last allowed byte, except the
        # one after which the partition had to stop growing.
        assert b"\n" not in piece[size - 1:-1]
        assert piece.split(b"\n")[: part.lines] == lines[part.first_line - 1:part.last_line]
        offset, line = part.end, part.last_line + 1
    assert offset == len(content)


def test_partition_names_sort_in_input_order(tmp_path):
    path = tmp_path / "posts.jsonl"
    path.write_bytes(b"{}\n" * 2000)
    names = [p.name for p in split_file(str(path), 30)]
    assert names == sorted(names)
    assert names[0] == "posts.000000001-000000010.jsonl"


# --- one line ------------------------------------------------------------------

@pytest.mark.parametrize("line,reason", [
    (b"{bad", "bad JSON: Expecting property name enclosed in double quotes at column 2"),
    (b'{"id": 1, "markdown": "a"', "bad JSON: Expecting ',' delimiter at column 26"),
    (b'{"markdown": "a"}', "no id"),
    (b'{"id": null, "markdown": "a"}', "id is null"),
    (b'{"id": 1}', "no markdown"),
    (b'{"id": 1, "markdown": 5}', "markdown is a number, not a string"),
    (b'{"id": 1, "markdown": null}', "markdown is null, not a string"),
    (b'{"id": 1, "markdown": ["a"]}', "markdown is an array, not a string"),
    (b'[1, 2]', "not a JSON object but an array"),
    (b'"text"', "not a JSON object but a string"),
    (b'{"id": 1, "markdown": "\xff"}', "not valid UTF-8 (byte 24)"),
    (b'{"id": 1, "markdown": "\\ud800"}', "markdown holds a lone surrogate U+D800 at character 1"),
    (b"[" * 100_000, "bad JSON: nested too deeply"),
])
def test_malformed_lines_have_a_reason(line, reason):
    assert convert_line(line) == (None, 0, 0, reason)


def test_blank_lines_are_skipped():
    assert convert_line(b"") == (None, 0, 0, None)
    assert convert_line(b"  \r") == (None, 0, 0, None)


def test_a_line_keeps_its_id_and_gets_the_programs_html(program_output):
    markdown = 'caf\u00e9 *x* \u0000 "q"'
    line, size_in, size_out, problem = convert_line(
        json.dumps({"id": "p-7", "markdown": markdown, "extra": 1}).encode())
    assert problem is None and line.endswith(b"\n")
    [expected] = program_output([markdown.encode()])
    assert json.loads(line) == {"id": "p-7", "html": expected.decode()}
    assert (size_in, size_out) == (len(markdown.encode()), len(expected))
    assert line.startswith(b'{"id": "p-7", "html": "<p>caf\\u00e9 ')


def test_escaped_bytes_reach_the_program_and_come_back_escaped(program_output):
    # JSON text cannot hold bytes that are not UTF-8: a post stands for them
    # with \udcXX escapes, and the HTML carries them back the same way.
    line, _, _, problem = convert_line(b'{"id": 3, "markdown": "a\\udcff *b*"}')
    assert problem is None
    [expected] = program_output([b"a\xff *b*"])
    assert b"\\udcff" in line
    html = json.loads(line)["html"]
    assert html.encode("utf-8", "surrogateescape") == expected


# --- one partition, without a cluster ------------------------------------------

def test_a_partition_is_complete_only_once_renamed(tmp_path):
    source = tmp_path / "in.jsonl"
    source.write_bytes(b'{"id": 1, "markdown": "*a*"}\n{"id": 2}\n')
    out = tmp_path / "out"
    (out / _partitions.STATE_DIR).mkdir(parents=True)
    [part] = split_file(str(source), 1 << 20)
    assert completed(str(out), part) is None

    result = render_partition(part, str(out))
    assert (result.lines, result.posts, result.malformed) == (2, 1, [(2, "no markdown")])
    assert completed(str(out), part) == result
    assert (out / part.name).read_bytes() == b'{"id": 1, "html": "<p><em>a</em></p>\\n"}\n'
    assert [n for n in os.listdir(out / _partitions.STATE_DIR)
            if n.endswith(_partitions.TEMP_SUFFIX)] == []

    # An output without its record (or with another's) is not complete.
    record = out / _partitions.STATE_DIR / (part.name + ".json")
    record.unlink()
    assert completed(str(out), part) is None
    render_partition(part, str(out))
    changed = Partition(**{**part.__dict__, "source_mtime_ns": part.source_mtime_ns + 1})
    assert completed(str(out), changed) is None
    # A record without its output is not complete either: the output is
    # renamed into place last.
    (out / part.name).unlink()
    assert completed(str(out), part) is None


def test_leftovers_of_a_killed_run_are_cleared_and_records_kept(tmp_path):
    from quorbel_markdown.rerender import prepare_output

    source = tmp_path / "in.tmp.jsonl"  # a name that looks temporary
    source.write_bytes(b'{"id": 1, "markdown": "a"}\n')
    out = tmp_path / "out"
    (out / _partitions.STATE_DIR).mkdir(parents=True)
    parts = split_file(str(source), 1 << 20)
    render_partition(parts[0], str(out))
    leftover = out / _partitions.STATE_DIR / ("other.000000001-000000002.jsonl.77" +
                                              _partitions.TEMP_SUFFIX)
    leftover.write_bytes(b'{"id": 1, "ht')
    prepare_output(str(out), parts)
    assert not leftover.exists()
    assert completed(str(out), parts[0]) is not None


# --- whole runs on a local cluster ---------------------------------------------

MALFORMED = [
    (b"{not json", "bad JSON"),
    (b'{"markdown": "no id here"}', "no id"),
    (b'{"id": 5, "markdown": 12}', "markdown is a number, not a string"),
    (b'{"id": 6, "markdown": "bad \xff byte"}', "not valid UTF-8"),
    (b'["an", "array"]', "not a JSON object"),
    (b'{"id": 7, "text": "wrong key"}', "no markdown"),
]


@pytest.fixture(scope="session")
def corpus(tmp_path_factory, program_output):
    """A directory of two JSON Lines files: a few thousand well-formed posts
    made from the golden and real documents, and a short file in which good
    posts and malformed lines alternate. Returns the directory and, for each
    file, its lines as (id, program's HTML bytes) or a malformed line's
    (line number, reason)."""
    directory = tmp_path_factory.mktemp("posts")
    documents = [open(p, "rb").read() for p in golden_documents()] + real_documents()
    markdowns = posts_from(documents, POSTS - 4)
    markdowns += [b"", b"nul \0 byte", b"invalid \xff\xfe *bytes*", b"\xe2\x80"]
    expected = program_output(markdowns)
    good, lines = [], []
    for i, (md, html) in enumerate(zip(markdowns, expected)):
        post_id = i if i % 3 else "post-%d" % i
        text = md.decode("utf-8", "surrogateescape")
        lines.append(json.dumps({"id": post_id, "markdown": text}).encode())
        good.append((post_id, html))
    (directory / "posts.jsonl").write_bytes(b"\n".join(lines) + b"\n")

    mixed_good, mixed_bad, mixed_lines = [], [], []
    for k, (bad, reason) in enumerate(MALFORMED):
        md, html = markdowns[k * 7], expected[k * 7]
        mixed_lines.append(json.dumps({"id": "m%d" % k, "markdown":
                                       md.decode("utf-8", "surrogateescape")}).encode())
        mixed_good.append(("m%d" % k, html))
        mixed_lines.append(bad)
        mixed_bad.append((len(mixed_lines), reason))
    mixed_lines.insert(3, b"")  # a blank line: skipped, not malformed
    mixed_bad = [(n + (n > 3), reason) for n, reason in mixed_bad]
    (directory / "mixed.jsonl").write_bytes(b"\n".join(mixed_lines))  # no final line feed
    return directory, {"posts": good, "mixed": (mixed_good, mixed_bad)}


def rerender(*args, python_flags=(), **kwargs):
    return subprocess.Popen(
        [sys.executable, *python_flags, "-m", "quorbel_markdown.rerender", *map(str, args)],
        cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)


def finish(proc, timeout=300):
    out, err = proc.communicate(timeout=timeout)
    return proc.returncode, out, err


def read_output(directory, stem):
    """The output lines of one input file, partition after partition, and
    the partition files' names."""
    names = sorted(n for n in os.listdir(directory) if n.startswith(stem + "."))
    posts = []
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            for line in f:
                post = json.loads(line)
                assert set(post) == {"id", "html"}
                posts.append((post["id"], post["html"].encode("utf-8", "surrogateescape")))
    return posts, names


@pytest.fixture(scope="session")
def full_run(corpus, tmp_path_factory):
    directory, expected = corpus
    out = tmp_path_factory.mktemp("out")
    status, stdout, stderr = finish(rerender(directory, out, "--workers", "2",
                                             "--partition-bytes", PARTITION_BYTES))
    return out, status, stdout, stderr


def test_a_run_gives_the_programs_html_post_by_post(corpus, full_run):
    _, expected = corpus
    out, status, stdout, stderr = full_run
    assert stdout == ""
    posts, names = read_output(out, "posts")
    assert len(names) > 10  # enough partitions for both workers
    assert posts == expected["posts"]
    mixed, _ = read_output(out, "mixed")
    assert mixed == expected["mixed"][0]
    assert "local cluster of 2 worker processes" in stderr
    assert re.search(r"/%d lines \(100%%\), \d+ posts/s, 0:00:00 left" % (POSTS + 13), stderr)
    summary = stderr.strip().splitlines()[-1]
    assert re.fullmatch(r"rerender: %d posts, [\d.]+ MB in, [\d.]+ MB out, [\d.]+ s, "
                        r"\d+ posts/s; %d malformed lines" % (POSTS + 6, len(MALFORMED)),
                        summary), summary


def test_malformed_lines_are_reported_counted_and_lose_nothing_else(corpus, full_run):
    directory, expected = corpus
    out, status, _, stderr = full_run
    assert status == 1
    reported = re.findall(r"^(.*):(\d+): (.*)$", stderr, re.M)
    source = os.path.join(str(directory), "mixed.jsonl")
    assert [(f, int(n)) for f, n, _ in reported] == [(source, n) for n, _ in expected["mixed"][1]]
    for (_, _, said), (_, reason) in zip(reported, expected["mixed"][1]):
        assert said.startswith(reason)
    assert read_output(out, "mixed")[0] == expected["mixed"][0]


def test_a_killed_run_resumes_to_the_same_result(corpus, full_run, tmp_path):
    directory, expected = corpus
    out = tmp_path / "out"
    proc = rerender(directory / "posts.jsonl", out, "--workers", "2",
                    "--partition-bytes", PARTITION_BYTES, start_new_session=True)
    # Kill the run, its cluster included, as soon as a partition is done.
    deadline = time.monotonic() + 240
    while not (out.is_dir() and any(n.endswith(".jsonl") for n in os.listdir(out))):
        assert proc.poll() is None and time.monotonic() < deadline, finish(proc)
        time.sleep(0.005)
    os.killpg(proc.pid, signal.SIGKILL)
    proc.communicate()
    done = {n: os.stat(out / n) for n in os.listdir(out) if n.endswith(".jsonl")}
    _, all_names = read_output(full_run[0], "posts")
    assert 0 < len(done) < len(all_names)
    for name in done:
        # What a killed run leaves is complete.
        assert (out / name).read_bytes() == (full_run[0] / name).read_bytes()

    status, _, stderr = finish(rerender(directory / "posts.jsonl", out, "--workers", "2",
                                        "--partition-bytes", PARTITION_BYTES))
    assert status == 0, stderr
    assert "%d of %d partitions complete from an earlier run" % (len(done), len(all_names)) in stderr
    posts, names = read_output(out, "posts")
    assert names == all_names
    assert posts == expected["posts"]
    for name in names:
        assert (out / name).read_bytes() == (full_run[0] / name).read_bytes()
    for name, before in done.items():
        after = os.stat(out / name)
        assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns)
    assert re.search(r"rerender: %d posts, .* \(\d+ rendered now\)$" % POSTS, stderr.strip())


def test_a_finished_output_is_not_rendered_again(corpus, full_run):
    directory, _ = corpus
    out = full_run[0]
    before = {n: os.stat(out / n).st_mtime_ns for n in os.listdir(out)}
    status, _, stderr = finish(rerender(directory, out, "--workers", "2",
                                        "--partition-bytes", PARTITION_BYTES))
    # The malformed lines are still there, so reported and counted again.
    assert status == 1
    assert "local cluster" not in stderr  # nothing left to do: no cluster
    assert stderr.count("mixed.jsonl:") == len(MALFORMED)
    assert {n: os.stat(out / n).st_mtime_ns for n in os.listdir(out)} == before


def test_an_output_from_another_split_is_refused(corpus, full_run):
    directory, _ = corpus
    status, _, stderr = finish(rerender(directory, full_run[0], "--partition-bytes", 1 << 20))
    assert status == 2
    assert "not partitions of this input" in stderr


KEY = "k3y-that-must-not-leak"
KEY_VARIABLE = "QUORBEL_MARKDOWN_IMAGE_PROXY_KEY"


STARTUP_FAILURES = [
    (["/nonexistent/in.jsonl", "OUT"], None, "neither a file nor a directory"),
    (["EMPTYDIR", "OUT"], None, "holds no .jsonl file"),
    (["EMPTYDIR", "OUT", "--scheduler", "tcp://x:1", "--workers", "2"], None,
     "--workers applies to the local cluster only (see --help)"),
    (["EMPTYDIR", "OUT", "--partition-bytes", "0"], None, "must be at least 1"),
    (["INPUT", "OUT", "--scheduler", "tcp://127.0.0.1:notaport"], None,
     "cannot reach the scheduler at tcp://127.0.0.1:notaport"),
    # Options are refused before OUTPUT is made.
    (["INPUT", "OUT", "--option", "hardbreaks=false"], None, 'unknown option "hardbreaks"'),
    (["INPUT", "OUT", "--option", "hard_breaks=no"], None,
     'hard_breaks: expected true or false, not "no"'),
    (["INPUT", "OUT", "--option", "url_schemes=http javascript"], None,
     'url_schemes: "javascript" is refused'),
    (["INPUT", "OUT", "--option", "heading_ids"], None, "--option expects NAME=VALUE"),
    (["INPUT", "OUT", "--option", "image_proxy_key=" + KEY], KEY,
     "--option image_proxy_key is refused: other users of the machine can read a "
     "command line; put the key in the environment variable " + KEY_VARIABLE),
    (["INPUT", "OUT", "--option", "image_proxy=https://p.example"], None,
     "needs the proxy's key in the environment variable %s, which is not set" % KEY_VARIABLE),
    (["INPUT", "OUT", "--option", "image_proxy=https://p.example"], "",
     "which is empty"),
    (["INPUT", "OUT", "--option", "image_proxy=ftp://p.example"], KEY,
     "image_proxy: expected an http or https URL"),
]


@pytest.mark.parametrize("args,key,message", STARTUP_FAILURES,
                         ids=[m for _, _, m in STARTUP_FAILURES])
def test_what_cannot_start_stops_with_status_2_and_one_line(tmp_path, args, key, message):
    (tmp_path / "EMPTYDIR").mkdir()
    (tmp_path / "INPUT").write_bytes(b'{"id": 1, "markdown": "a"}\n')
    args = [str(tmp_path / a) if a.isupper() else a for a in args]
    env = {k: v for k, v in os.environ.items() if k != KEY_VARIABLE}
    if key is not None:
        env[KEY_VARIABLE] = key
    status, stdout, stderr = finish(rerender(*args, env=env))
    assert (status, stdout) == (2, "")
    assert len(stderr.splitlines()) == 1, stderr
    assert stderr.startswith("rerender: ") and message in stderr
    assert KEY not in stderr
    if "--option" in args:
        assert not (tmp_path / "OUT").exists()


def test_without_dask_a_run_cannot_start(tmp_path):
    # Without site-packages (-S), Debian's Dask is out of reach, as on a
    # Python that lacks it; the package itself comes through PYTHONPATH.
    source = tmp_path / "in.jsonl"
    source.write_bytes(b'{"id": 1, "markdown": "a"}\n')
    status, stdout, stderr = finish(rerender(source, tmp_path / "out", python_flags=["-S"]))
    assert (status, stdout) == (2, "")
    assert stderr == ("rerender: could not start: cannot import dask.distributed (No module "
                      "named 'distributed'); on Debian it comes with the package "
                      "python3-distributed\n")
    assert not (tmp_path / "out").exists()


# --- site options ----------------------------------------------------------------

RUN_OPTIONS = dict(heading_ids=True, footnotes=True, id_prefix="user-content-",
                   code_language_class=True, links_new_tab=True, link_rel="nofollow ugc",
                   url_schemes="http https mailto tel", hard_breaks=False,
                   image_proxy="https://img.example.com")


def option_arguments(options):
    found = []
    for name, value in options.items():
        if isinstance(value, bool):
            value = "true" if value else "false"
        found += ["--option", "%s=%s" % (name, value)]
    return found


def test_options_reach_every_worker_and_keep_the_key_out_of_sight(corpus, tmp_path):
    directory, _ = corpus
    # A few hundred posts, in partitions enough for both workers.
    lines = (directory / "posts.jsonl").read_bytes().split(b"\n")[:400]
    source = tmp_path / "in.jsonl"
    source.write_bytes(b"\n".join(lines) + b"\n")
    out = tmp_path / "out"
    env = dict(os.environ, **{KEY_VARIABLE: KEY})
    status, _, stderr = finish(rerender(source, out, "--workers", "2", "--partition-bytes",
                                        PARTITION_BYTES // 4, *option_arguments(RUN_OPTIONS),
                                        env=env))
    assert status == 0, stderr
    renderer = Renderer(image_proxy_key=KEY, **RUN_OPTIONS)
    expected = []
    for line in lines:
        post = json.loads(line)
        html = renderer.render(post["markdown"].encode("utf-8", "surrogateescape"))
        expected.append((post["id"], html))
    posts, names = read_output(out, "in")
    assert len(names) > 2
    assert posts == expected
    assert any(b"https://img.example.com/" in html for _, html in posts)
    # The key is nowhere in what the run writes or says.
    for directory_path, _, files in os.walk(out):
        for name in files:
            with open(os.path.join(directory_path, name), "rb") as f:
                assert KEY.encode() not in f.read(), name
    assert KEY not in stderr

    # The same OUTPUT with other options: nothing is complete for them.
    status, _, stderr = finish(rerender(source, out, "--workers", "1", "--partition-bytes",
                                        PARTITION_BYTES // 4, "--option", "heading_ids=true"))
    assert status == 0, stderr
    assert "from an earlier run" not in stderr
    renderer = Renderer(heading_ids=True)
    assert read_output(out, "in")[0] == [(i, renderer.render(json.loads(line)["markdown"]
                                                             .encode("utf-8", "surrogateescape")))
                                         for (i, _), line in zip(expected, lines)]


def test_a_partition_is_complete_only_for_the_options_it_was_rendered_with(tmp_path):
    source = tmp_path / "in.jsonl"
    source.write_bytes(b'{"id": 1, "markdown": "# T\\n\\n![i](http://x.y/a.png)"}\n')
    out = tmp_path / "out"
    (out / _partitions.STATE_DIR).mkdir(parents=True)
    [part] = split_file(str(source), 1 << 20)
    options = SiteOptions((("heading_ids", "true"), ("image_proxy", "https://p.example"),
                           ("image_proxy_key", KEY.encode())))
    assert KEY not in repr(options) and KEY not in str(options)
    assert "image_proxy_key=<hidden>" in repr(options)

    render_partition(part, str(out), options)
    assert KEY.encode() not in (out / _partitions.STATE_DIR / (part.name + ".json")).read_bytes()
    assert completed(str(out), part, options) is not None
    same = SiteOptions((("image_proxy_key", KEY.encode()), ("heading_ids", "false"),
                        ("image_proxy", "https://p.example"), ("heading_ids", "true")))
    assert completed(str(out), part, same) is not None  # the last value of a name counts
    other_key = SiteOptions(options.pairs[:2] + (("image_proxy_key", b"another"),))
    for other in (SiteOptions(), SiteOptions(options.pairs[1:]), other_key):
        assert completed(str(out), part, other) is None, other
    # Records written before options existed stand for the defaults.
    render_partition(part, str(out))
    assert completed(str(out), part) is not None
    record = out / _partitions.STATE_DIR / (part.name + ".json")
    data = json.loads(record.read_bytes())
    del data["options"]
    record.write_text(json.dumps(data))
    assert completed(str(out), part) is not None
    assert completed(str(out), part, options) is None


# --- Ctrl-C ----------------------------------------------------------------------

def live_processes_in_group(group):
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[2]) == group and fields[0] != "Z":  # zombies have ended
            found.append(int(pid))
    return found


def test_ctrl_c_stops_with_one_line_and_status_130_and_the_run_resumes(corpus, tmp_path):
    directory, expected = corpus
    # Enough work that the run is still going when its first partition lands.
    data = (directory / "posts.jsonl").read_bytes()
    source = tmp_path / "posts.jsonl"
    source.write_bytes(data * 8)
    out = tmp_path / "out"
    args = [source, out, "--workers", "2", "--partition-bytes", PARTITION_BYTES]
    # Its own process group, as a shell gives a command: Ctrl-C reaches the
    # local cluster's worker processes too.
    proc = rerender(*args, start_new_session=True)
    deadline = time.monotonic() + 240
    while not (out.is_dir() and any(n.endswith(".jsonl") for n in os.listdir(out))):
        assert proc.poll() is None and time.monotonic() < deadline, finish(proc)
        time.sleep(0.005)
    os.killpg(proc.pid, signal.SIGINT)
    status, stdout, stderr = finish(proc, timeout=120)
    assert (status, stdout) == (130, ""), stderr
    lines = stderr.splitlines()
    assert lines[-1] == ("rerender: stopped by Ctrl-C; complete partitions are kept in %s: "
                         "run the same command again to resume" % out)
    assert re.fullmatch(r"rerender: local cluster of 2 worker processes up in [\d.]+ s", lines[0])
    for line in lines[1:-1]:  # progress lines only: no worker's traceback or log
        assert re.fullmatch(r"rerender: \d+/\d+ lines \(\d+%\), .* left", line), stderr
    deadline = time.monotonic() + 30
    while live_processes_in_group(proc.pid):
        assert time.monotonic() < deadline, live_processes_in_group(proc.pid)
        time.sleep(0.1)
    done = [n for n in os.listdir(out) if n.endswith(".jsonl")]
    total = len(split_file(str(source), PARTITION_BYTES))
    assert 0 < len(done) < total

    status, _, stderr = finish(rerender(*args))
    assert status == 0, stderr
    assert "%d of %d partitions complete from an earlier run" % (len(done), total) in stderr
    posts, names = read_output(out, "posts")
    assert len(names) == total
    assert posts == expected["posts"] * 8


@pytest.mark.filterwarnings("ignore::DeprecationWarning")  # Dask's own use of Tornado
def test_a_run_on_an_existing_cluster(corpus, tmp_path):
    from distributed import LocalCluster

    directory, expected = corpus
    out = tmp_path / "out"
    with LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                      dashboard_address=None,
                      scheduler_kwargs={"dashboard_address": ":0"}) as cluster:
        status, _, stderr = finish(rerender(directory / "mixed.jsonl", out,
                                            "--scheduler", cluster.scheduler_address))
    assert status == 1, stderr
    assert "local cluster" not in stderr
    assert stderr.count("mixed.jsonl:") == len(MALFORMED)
    assert read_output(out, "mixed")[0] == expected["mixed"][0]
    assert sorted(os.listdir(out)) == [".rerender", "mixed.000000001-000000013.jsonl"]
