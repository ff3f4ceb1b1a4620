"""quorbel_markdown.render against the program, byte for byte."""

import concurrent.futures
import os
import random
import re
import subprocess
import sys
import threading

import pytest

import quorbel_markdown
from conftest import ROOT, golden_documents, posts_from, real_documents, run_program


def as_bytes(html: str) -> bytes:
    return html.encode("utf-8", "surrogateescape")


@pytest.mark.parametrize("path", golden_documents(), ids=os.path.basename)
def test_golden_documents_match_the_program(program, path):
    with open(path, "rb") as f:
        document = f.read()
    expected = run_program(program, document)
    assert quorbel_markdown.render(document) == expected
    text = document.decode("utf-8", "surrogateescape")
    result = quorbel_markdown.render(text)
    assert type(result) is str
    assert as_bytes(result) == expected


def hostile_documents():
    rnd = random.Random(99)
    mb = 1 << 20
    words = b"lorem *ipsum* dolor_sit [amet](http://x.y/?a=1&b=2) `code` -- "
    return [
        ("empty", b""),
        ("NUL bytes", b"a\0b\0\0*c\0*\n[x\0](http://a\0b)\n" * 2000),
        ("only NUL", b"\0"),
        ("invalid UTF-8", bytes(rnd.randrange(0x80, 0x100) for _ in range(256 << 10))),
        ("invalid UTF-8 in a link and a header",
         b"# h\xc3\n\n<a href='http://x/\xff'>\xfe</a> http://a.b/\xe2\x82 *\xc0*\n"),
        ("truncated sequences", b"\xe2\x82 \xf0\x9f\x98 \xc3"),
        ("every byte value", bytes(range(256)) * 256),
        ("random bytes", bytes(rnd.randrange(0, 256) for _ in range(256 << 10))),
        ("4 MB on one line", (words * (4 * mb // len(words) + 1))[: 4 * mb]),
        ("deep quotes", b">" * 50_000 + b" deep\n"),
        ("many brackets", b"[a] (" * 50_000),
    ]


@pytest.mark.parametrize("name,document", hostile_documents(),
                         ids=[name for name, _ in hostile_documents()])
def test_hostile_documents_match_the_program(program, name, document):
    expected = run_program(program, document)
    assert quorbel_markdown.render(document) == expected
    # The same bytes as a str, through the surrogate escapes.
    result = quorbel_markdown.render(document.decode("utf-8", "surrogateescape"))
    assert as_bytes(result) == expected


def test_str_results_hold_escapes_exactly_where_the_bytes_are_not_utf8(program):
    document = b"caf\xc3\xa9 \xff *x\x80y*\n"
    expected = run_program(program, document)
    result = quorbel_markdown.render(document.decode("utf-8", "surrogateescape"))
    assert result == expected.decode("utf-8", "surrogateescape")
    assert "caf\u00e9" in result and "\udcff" in result and "\udc80" in result
    with pytest.raises(UnicodeEncodeError):
        result.encode("utf-8")


def test_valid_utf8_gives_a_plain_str():
    result = quorbel_markdown.render('He said "hi" -- see *this* (c) \u00e9\u4e2d\U0001f600')
    assert result == ("<p>He said \u201chi\u201d \u2013 see <em>this</em> \u00a9 "
                      "\u00e9\u4e2d\U0001f600</p>\n")
    result.encode("utf-8")


# Characters of each width a str can hold, and the escapes of bytes that
# are not UTF-8, for texts of every kind of str.
CHARACTER_POOLS = {
    "latin-1": "\u00e9\u00ff\u0080",
    "two bytes": "\u00e9\u0100\u07ff\u0800\u201c\u4e2d\uffff",
    "four bytes": "\u00e9\u4e2d\U00010000\U0001f600\U0010ffff",
    "escaped bytes": "\u00e9\u4e2d\udc80\udcff\udcc3",
}


@pytest.mark.parametrize("pool", CHARACTER_POOLS.values(), ids=CHARACTER_POOLS.keys())
def test_a_str_renders_as_its_utf8_bytes_do(pool):
    # ASCII runs of every length around the sixteen-character blocks the
    # module converts at a time, between wider characters.
    rnd = random.Random(7)
    ascii_text = "abc xyz 019 *_`<>&\"'-.\n"
    for _ in range(300):
        text = "".join(
            "".join(rnd.choice(ascii_text) for _ in range(rnd.randrange(0, 40)))
            + "".join(rnd.choice(pool) for _ in range(rnd.randrange(0, 3)))
            for _ in range(rnd.randrange(1, 6)))
        expected = quorbel_markdown.render(text.encode("utf-8", "surrogateescape"))
        # Equal strs are of one kind too: a str made wider than its
        # characters need would compare unequal.
        assert quorbel_markdown.render(text) == expected.decode("utf-8", "surrogateescape")


def test_a_surrogate_that_stands_for_no_byte_is_an_encoding_error():
    with pytest.raises(UnicodeEncodeError):
        quorbel_markdown.render("a \ud800 b")


@pytest.mark.parametrize("value", [None, 1, 1.5, ["a"], bytearray(b"a"),
                                   memoryview(b"a"), object()],
                         ids=lambda v: type(v).__name__)
def test_other_types_are_a_type_error(value):
    with pytest.raises(TypeError, match=r"render\(\) takes str or bytes, not "
                       + re.escape(type(value).__name__)):
        quorbel_markdown.render(value)


def test_wrong_arguments_are_a_type_error():
    with pytest.raises(TypeError):
        quorbel_markdown.render()
    with pytest.raises(TypeError):
        quorbel_markdown.render("a", "b")
    assert quorbel_markdown.render(text=b"*a*") == b"<p><em>a</em></p>\n"


def test_subclasses_give_the_base_type():
    class Text(str):
        pass

    class Data(bytes):
        pass

    assert type(quorbel_markdown.render(Text("*a*"))) is str
    assert type(quorbel_markdown.render(Data(b"*a*"))) is bytes


def test_version_is_the_library_version():
    version = quorbel_markdown.__version__
    assert isinstance(version, str)
    assert re.fullmatch(r"\d+\.\d+\.\d+\S*", version), version


def test_docstrings_and_stub_are_present():
    assert "surrogateescape" in quorbel_markdown.render.__doc__
    assert "TypeError" in quorbel_markdown.render.__doc__
    assert quorbel_markdown.__doc__
    package = os.path.dirname(quorbel_markdown.__file__)
    with open(os.path.join(package, "_core.pyi")) as f:
        stub = f.read()
    assert "def render(text: str, *," in stub and ") -> str:" in stub
    assert "def render(text: bytes, *," in stub and ") -> bytes:" in stub
    assert os.path.isfile(os.path.join(package, "py.typed"))


def test_eight_threads_get_the_programs_bytes(program_output):
    documents = [open(p, "rb").read() for p in golden_documents()]
    documents = posts_from(documents + real_documents(limit=100), 800)
    expected = program_output(documents)

    def render(i):
        doc = documents[i]
        if i % 2:
            return as_bytes(quorbel_markdown.render(doc.decode("utf-8", "surrogateescape")))
        return quorbel_markdown.render(doc)

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        results = list(pool.map(render, range(len(documents))))
    mismatched = [i for i, (a, b) in enumerate(zip(results, expected)) if a != b]
    assert mismatched == []


def test_other_threads_run_while_one_renders():
    # With a switch interval this long, a thread that kept the GIL through
    # render() would also run the statement after it before anyone else ran.
    document = b"lorem *ipsum* dolor [sit](http://a.b) amet -- " * 200_000
    started = threading.Event()
    state = {"done": False}

    def worker():
        started.set()
        quorbel_markdown.render(document)
        state["done"] = True

    old = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        started.wait()
        ran_during_render = not state["done"]
    finally:
        sys.setswitchinterval(old)
    thread.join()
    assert state["done"]
    assert ran_during_render


def test_the_source_folder_of_the_program_does_not_shadow_the_package():
    # The repository root holds the program's folder quorbel_markdown/; from
    # there, Python must still import the package.
    assert os.path.isdir(os.path.join(ROOT, "quorbel_markdown"))
    code = ("import quorbel_markdown, sys; "
            "sys.stdout.write(quorbel_markdown.__file__ + '\\n' + "
            "quorbel_markdown.render('*a*'))")
    proc = subprocess.run([sys.executable, "-c", code], cwd=ROOT, check=True,
                          stdout=subprocess.PIPE, text=True)
    where, html = proc.stdout.split("\n", 1)
    assert os.path.dirname(where) != os.path.join(ROOT, "quorbel_markdown")
    assert where.endswith(os.path.join("quorbel_markdown", "__init__.py"))
    assert html == "<p><em>a</em></p>\n"
    proc = subprocess.run([sys.executable, "-m", "quorbel_markdown.rerender", "--version"],
                          cwd=ROOT, check=True, stdout=subprocess.PIPE, text=True)
    assert proc.stdout.strip() == "quorbel_markdown " + quorbel_markdown.__version__


def test_debian_python_runs_the_tests():
    assert os.path.realpath(sys.executable).startswith("/usr/bin/python3")
