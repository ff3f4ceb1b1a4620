"""Site options through render(text, **options) and Renderer(**options):
the bytes of the C interface with the same options (the render_with tool),
and the refusals as TypeError and ValueError."""

import concurrent.futures
import ctypes
import os
import subprocess

import pytest

import quorbel_markdown
from quorbel_markdown import Renderer
from quorbel_markdown._core import OPTIONS
from conftest import golden_documents, posts_from, real_documents

KEY = "s3cret-proxy-key"

# A document that every option changes.
SAMPLE = """# Intro {#custom}

## Intro

Line one
line two "quoted" -- dash (c) 1/2

```python
print("hi")
```

```"onmouseover=alert(1)
x
```

A note[^1], [a link](https://example.com/a?b=1&c=2), [in page](#intro),
[relative](/docs), [phone](tel:+123) and [chat](xmpp:me@example.com).

![photo](http://img.example.org/a.png?x=1&y=2) ![local](/local.png)

<div id="config">raw</div> <a href="#config">to config</a>

[^1]: The note[^1].
""".encode()

ALL_MARKUP = dict(code_language_class=True, heading_ids=True, footnotes=True,
                  id_prefix="user-content-", links_new_tab=True,
                  link_rel=["nofollow", "ugc"], image_proxy="https://proxy.example/",
                  image_proxy_key=KEY)

OPTION_SETS = [
    dict(hard_breaks=False),
    dict(typography=False),
    dict(code_language_class=True),
    dict(heading_ids=True),
    dict(footnotes=True),
    dict(heading_ids=True, footnotes=True, id_prefix="user-content-"),
    dict(link_rel="ugc sponsored"),
    dict(link_rel=[]),
    dict(links_new_tab=True),
    dict(image_proxy="https://proxy.example/base", image_proxy_key=KEY),
    dict(url_schemes=("http", "https", "mailto", "tel", "xmpp")),
    dict(hard_breaks=True, typography=True, url_schemes="http https mailto"),
    ALL_MARKUP,
    dict(ALL_MARKUP, hard_breaks=False, typography=False, url_schemes="https tel"),
]


def option_id(options):
    return ",".join(sorted(options))


def text_form(options):
    """The options as the C interface takes them."""
    pairs = []
    for name, value in options.items():
        if isinstance(value, bool):
            value = "true" if value else "false"
        elif isinstance(value, (list, tuple)):
            value = " ".join(value)
        pairs.append("%s=%s" % (name, value))
    return pairs


@pytest.fixture(scope="session")
def render_with(build_dir):
    """The C interface's bytes for documents, under the same options."""
    tool = os.path.join(build_dir, "render_with")
    assert os.access(tool, os.X_OK), tool

    def outputs(options, documents):
        def one(document):
            proc = subprocess.run([tool, *text_form(options)], input=document,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  check=True)
            return proc.stdout
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            return list(pool.map(one, documents))
    return outputs


@pytest.fixture(scope="session")
def documents():
    return [SAMPLE] + [open(p, "rb").read() for p in golden_documents()]


@pytest.mark.parametrize("options", OPTION_SETS, ids=option_id)
def test_options_give_the_c_interfaces_bytes(render_with, documents, options):
    expected = render_with(options, documents)
    renderer = Renderer(**options)
    for document, html in zip(documents, expected):
        assert quorbel_markdown.render(document, **options) == html
        assert renderer.render(document) == html
        text = document.decode("utf-8", "surrogateescape")
        assert renderer.render(text).encode("utf-8", "surrogateescape") == html
        assert quorbel_markdown.render(text, **options).encode("utf-8", "surrogateescape") == html


def test_the_sample_shows_each_option(render_with):
    # Guards the table above: each option set changes the sample's bytes,
    # except the one that spells out the defaults.
    [plain] = render_with({}, [SAMPLE])
    assert quorbel_markdown.render(SAMPLE) == plain
    for options in OPTION_SETS:
        changed = quorbel_markdown.render(SAMPLE, **options) != plain
        assert changed == (options != OPTION_SETS[11]), options


GOLDEN = [
    (b"# Intro\n", dict(heading_ids=True, id_prefix="u-"),
     b'<h1 id="u-intro">Intro</h1>\n'),
    (b"a\nb\n", dict(hard_breaks=False), b"<p>a\nb</p>\n"),
    (b'"a" -- b\n', dict(typography=False), b'<p>&#34;a&#34; -- b</p>\n'),
    (b"```rust\nx\n```\n", dict(code_language_class=True),
     b'<pre><code class="language-rust">x\n</code></pre>\n'),
    (b"[t](tel:+1)\n", dict(url_schemes=["tel"]),
     b'<p><a href="tel:+1" rel="nofollow">t</a></p>\n'),
    (b"[t](tel:+1)\n", {}, b"<p>t</p>\n"),
    (b"[x](https://a.example)\n", dict(link_rel="", links_new_tab=True),
     b'<p><a href="https://a.example" rel="noopener noreferrer" target="_blank">x</a></p>\n'),
    # HMAC-SHA1("sekrit", "http://x.y/a.png"), then the address in hex.
    (b"![i](http://x.y/a.png)\n",
     dict(image_proxy="https://img.example.com", image_proxy_key="sekrit"),
     b'<p><img src="https://img.example.com/eefc0aec7b0b380206a42cc3eff9458bbc00cf33/'
     b'687474703a2f2f782e792f612e706e67" alt="i"/>\n</p>\n'),
]


@pytest.mark.parametrize("document,options,html", GOLDEN,
                         ids=[option_id(o) or "defaults" for _, o, _ in GOLDEN])
def test_golden_cases(document, options, html):
    assert quorbel_markdown.render(document, **options) == html
    assert Renderer(**options).render(document) == html


REFUSED = [
    # An unknown name, or a value of another type than the option's.
    (dict(hardbreaks=False), TypeError, r"unexpected keyword argument 'hardbreaks'"),
    (dict(hard_breaks=1), TypeError, r"hard_breaks must be a bool, not int"),
    (dict(heading_ids="true"), TypeError, r"heading_ids must be a bool, not str"),
    (dict(footnotes=None), TypeError, r"footnotes must be a bool, not NoneType"),
    (dict(id_prefix=b"u-"), TypeError, r"id_prefix must be a str, not bytes"),
    (dict(image_proxy=None), TypeError, r"image_proxy must be a str, not NoneType"),
    (dict(url_schemes={"http"}), TypeError, r"url_schemes must be a str or a list or tuple of str, not set"),
    (dict(link_rel=["ugc", 1]), TypeError, r"link_rel must hold str, not int"),
    # Values the library refuses, and options that do not go together.
    (dict(url_schemes="http javascript"), ValueError, r'^url_schemes: "javascript" is refused'),
    (dict(url_schemes=["https", "DATA"]), ValueError, r'^url_schemes: "DATA" is refused'),
    (dict(id_prefix="a b"), ValueError, r"^id_prefix: only A-Z a-z 0-9 _ : \. - may appear"),
    (dict(id_prefix="x" * 33), ValueError, r"^id_prefix: at most 32 bytes"),
    (dict(link_rel="nofollow me"), ValueError, r'^link_rel: "me" is none of'),
    (dict(image_proxy="ftp://p.example", image_proxy_key=KEY), ValueError, r"^image_proxy: expected an http or https URL"),
    (dict(image_proxy="https://p.example"), ValueError,
     r"^image_proxy_key: needed with an image proxy: an unsigned proxy would relay any address$"),
    (dict(image_proxy_key=KEY), ValueError,
     r"^image_proxy: needed with an image proxy key: the key alone does nothing$"),
    (dict(id_prefix="a\0b"), ValueError, r"^id_prefix: a NUL character cannot appear"),
    (dict(image_proxy="https://p.example", image_proxy_key="k\ud800"), ValueError,
     r"^image_proxy_key: not encodable as UTF-8"),
]


@pytest.mark.parametrize("options,error,message", REFUSED,
                         ids=[m.strip("^") for _, _, m in REFUSED])
@pytest.mark.parametrize("how", ["render", "Renderer"])
def test_refusals(options, error, message, how):
    with pytest.raises(error, match=message) as caught:
        if how == "render":
            quorbel_markdown.render("text", **options)
        else:
            Renderer(**options)
    assert "\n" not in str(caught.value)
    assert KEY not in str(caught.value)


def test_a_refused_type_is_not_hidden_by_the_options_cache():
    # 1 == True in Python: a cached True must not let 1 through.
    assert quorbel_markdown.render("a\nb", hard_breaks=False) == "<p>a\nb</p>\n"
    with pytest.raises(TypeError):
        quorbel_markdown.render("a\nb", hard_breaks=0)


def test_many_option_sets_in_turn_each_get_their_own_bytes(render_with):
    # More sets than the cache keeps, in an order that evicts each one.
    sets = [dict(id_prefix="p%d-" % i, heading_ids=True) for i in range(12)]
    expected = [render_with(options, [b"# T\n"])[0] for options in sets]
    for _ in range(2):
        for options, html in zip(sets, expected):
            assert quorbel_markdown.render(b"# T\n", **options) == html


def test_repr_shows_the_options_but_never_the_key():
    renderer = Renderer(heading_ids=True, image_proxy="https://p.example",
                        image_proxy_key=KEY, url_schemes=["http", "https"])
    assert repr(renderer) == ("Renderer(heading_ids=True, image_proxy='https://p.example', "
                              "image_proxy_key=<hidden>, url_schemes=['http', 'https'])")
    assert repr(Renderer()) == "Renderer()"
    text = Renderer._from_text([("image_proxy", "https://p.example"),
                                ("image_proxy_key", KEY), ("footnotes", "true")])
    assert repr(text) == ("Renderer(image_proxy='https://p.example', "
                          "image_proxy_key=<hidden>, footnotes='true')")


def test_a_renderer_cannot_be_copied_or_changed():
    import copy
    import pickle

    renderer = Renderer(footnotes=True)
    with pytest.raises(TypeError):
        pickle.dumps(renderer)  # would carry the key
    with pytest.raises(TypeError):
        copy.copy(renderer)
    with pytest.raises(TypeError):
        Renderer("positional")
    with pytest.raises(TypeError, match=r"render\(\) takes str or bytes, not int"):
        renderer.render(5)


@pytest.mark.parametrize("pairs,message", [
    ([("hardbreaks", "false")], r'^unknown option "hardbreaks"'),
    ([("hard_breaks", "no")], r'^hard_breaks: expected true or false, not "no"'),
    ([("image_proxy", "https://p.example")], r"^image_proxy_key: needed with an image proxy"),
    ([("id_prefix", "a\0")], r"NUL character"),
    # Bytes go to the library as they are, and its message shows them.
    ([("id_prefix", b"\xff")], r'^id_prefix: only A-Z a-z 0-9 _ : \. - may appear, not "\\xff"$'),
    ([("id_prefix", "\udcff")], r"^id_prefix: not encodable as UTF-8"),
])
def test_options_in_text_form_are_refused_as_value_errors(pairs, message):
    with pytest.raises(ValueError, match=message):
        Renderer._from_text(pairs)


def test_options_in_text_form_render_as_the_keyword_ones(documents):
    pairs = [tuple(p.split("=", 1)) for p in text_form(ALL_MARKUP)]
    by_text = Renderer._from_text(pairs)
    by_keyword = Renderer(**ALL_MARKUP)
    for document in documents:
        assert by_text.render(document) == by_keyword.render(document)


def test_one_renderer_shared_by_eight_threads(render_with, documents):
    posts = posts_from(documents + real_documents(limit=60), 400)
    expected = render_with(ALL_MARKUP, posts)
    renderer = Renderer(**ALL_MARKUP)

    def work(i):
        if i % 3 == 0:  # render() with the same options, through its cache
            return quorbel_markdown.render(posts[i], **ALL_MARKUP)
        if i % 3 == 1:
            return renderer.render(posts[i].decode("utf-8", "surrogateescape")).encode(
                "utf-8", "surrogateescape")
        return renderer.render(posts[i])

    for _ in range(2):
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            results = list(pool.map(work, range(len(posts))))
        assert [i for i, (a, b) in enumerate(zip(results, expected)) if a != b] == []


class _OptionInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("kind", ctypes.c_int),
                ("default_value", ctypes.c_char_p), ("secret", ctypes.c_int),
                ("summary", ctypes.c_char_p)]


@pytest.fixture(scope="session")
def c_catalogue(build_dir):
    """The option catalogue as the C interface of the shared library lists it:
    (name, kind, default in text form, secret, summary)."""
    library = ctypes.CDLL(os.path.join(build_dir, "libquorbel_markdown.so"))
    library.quorbel_markdown_option_count.restype = ctypes.c_size_t
    library.quorbel_markdown_option_at.restype = ctypes.POINTER(_OptionInfo)
    library.quorbel_markdown_option_at.argtypes = [ctypes.c_size_t]
    kinds = {0: "boolean", 1: "text", 2: "tokens"}
    options = []
    for i in range(library.quorbel_markdown_option_count()):
        info = library.quorbel_markdown_option_at(i).contents
        options.append((info.name.decode(), kinds[info.kind], info.default_value.decode(),
                        bool(info.secret), info.summary.decode()))
    return options


def test_options_list_the_library_catalogue(c_catalogue):
    assert len(c_catalogue) >= 11
    assert [tuple(o) for o in OPTIONS] == [
        (name, kind, default == "true" if kind == "boolean" else default, secret, summary)
        for name, kind, default, secret, summary in c_catalogue]
    assert OPTIONS[0]._fields == ("name", "kind", "default", "secret", "summary")
    with pytest.raises(TypeError):
        OPTIONS[0] = None
    with pytest.raises(AttributeError):
        OPTIONS[0].name = "other"


# A value of each kind, and one of another type that the kind refuses.
OTHER_TYPE = {"boolean": ("true", "must be a bool, not str"),
              "text": (True, "must be a str, not bool"),
              "tokens": (True, "must be a str or a list or tuple of str, not bool")}


@pytest.mark.parametrize("option", OPTIONS, ids=lambda o: o.name)
def test_every_option_is_a_keyword_of_its_kind(documents, option):
    # Its default gives the program's bytes, as a token list too; a value of
    # another type is a TypeError naming it.
    defaults = [option.default]
    if option.kind == "tokens":
        defaults += [option.default.split(), tuple(option.default.split())]
    renderers = [Renderer(**{option.name: value}) for value in defaults]
    for document in documents:
        plain = quorbel_markdown.render(document)
        for value, renderer in zip(defaults, renderers):
            assert quorbel_markdown.render(document, **{option.name: value}) == plain
            assert renderer.render(document) == plain
    value, message = OTHER_TYPE[option.kind]
    for make in (lambda **o: quorbel_markdown.render("x", **o), Renderer):
        with pytest.raises(TypeError, match="^%s %s$" % (option.name, message)):
            make(**{option.name: value})


def test_an_unknown_keyword_names_every_option():
    listed = "; the options are " + ", ".join(o.name for o in OPTIONS)
    for make, function in ((lambda **o: quorbel_markdown.render("x", **o), "render"),
                           (Renderer, "Renderer")):
        with pytest.raises(TypeError) as caught:
            make(headingIds=True)
        assert str(caught.value) == ("%s() got an unexpected keyword argument "
                                     "'headingIds'%s" % (function, listed))


def test_repr_hides_exactly_the_secret_options():
    every = Renderer(**{o.name: o.default for o in OPTIONS})
    assert repr(every) == "Renderer(%s)" % ", ".join(
        "%s=%s" % (o.name, "<hidden>" if o.secret else repr(o.default)) for o in OPTIONS)
    assert [o.name for o in OPTIONS if o.secret] == ["image_proxy_key"]


def test_docstrings_and_stub_list_every_option():
    package = os.path.dirname(quorbel_markdown.__file__)
    with open(os.path.join(package, "_core.pyi")) as f:
        stub = f.read()
    docs = [quorbel_markdown.render.__doc__, Renderer.__doc__]
    for option in OPTIONS:
        assert "%s: " % option.name in stub, option.name
        for doc in docs:
            # The summary as the catalogue words it, wrapped and capitalised.
            assert "\n  %s: %s = %r\n" % (
                option.name, {"boolean": "bool", "text": "str",
                              "tokens": "str | list[str]"}[option.kind],
                option.default) in doc, option.name
            assert " ".join(option.summary.split())[1:] in " ".join(doc.split()), option.name
    assert "class Renderer" in stub
