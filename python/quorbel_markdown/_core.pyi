"""Types of quorbel_markdown's compiled part.

Every option may be left out; none given gives exactly the quorbel_markdown
program's output. An unknown keyword, or a value of another type (``1`` for
a bool), raises ``TypeError``; a value the library refuses, or options that
do not go together (``image_proxy`` without ``image_proxy_key``), raise
``ValueError`` with the library's one-line reason.

Options, with their defaults:

- ``hard_breaks: bool = True``: every line end inside a paragraph is a
  ``<br/>``; False keeps it a line end.
- ``typography: bool = True``: curly quotes, dashes, ellipses, fractions and
  (c) (r) (tm) signs; False leaves text as typed.
- ``code_language_class: bool = False``: fenced code keeps
  ``class="language-X"`` on its ``<code>`` (X of 1 to 40 ``A-Z a-z 0-9 _ + #
  . -``), for a highlighter; no other class survives.
- ``heading_ids: bool = False``: every heading gets an id made from its text,
  unique within the document; ``# Title {#id}`` sets it.
- ``footnotes: bool = False``: ``[^name]`` references and ``[^name]: text``
  definitions, listed at the end with links both ways.
- ``id_prefix: str = ""``: put before every id the output keeps, and into
  in-page links (``href="#x"`` becomes ``#PREFIXx``); at most 32 of ``A-Z
  a-z 0-9 _ : . -``. Example: ``id_prefix="user-content-"``.
- ``link_rel: str | list[str] = "nofollow"``: the ``rel`` of every kept link,
  tokens of ``nofollow noopener noreferrer ugc sponsored external`` as a
  space-separated str or a list; ``""`` for none. Example:
  ``link_rel=["nofollow", "ugc"]``.
- ``links_new_tab: bool = False``: links to absolute addresses get
  ``target="_blank"``, and ``rel`` gains ``noopener noreferrer``.
- ``image_proxy: str = ""``: an http(s) base URL; absolute http(s) image
  addresses become ``BASE/HEX(HMAC-SHA1(key, url))/HEX(url)``. Needs
  ``image_proxy_key``. Example: ``image_proxy="https://img.example.com"``.
- ``image_proxy_key: str = ""``: the proxy's secret key; never shown in a
  message or a repr.
- ``url_schemes: str | list[str] = "http https mailto"``: the URL schemes
  links and images may use, as a space-separated str or a list;
  ``javascript``, ``vbscript``, ``data`` and ``file`` are refused. Example:
  ``url_schemes=["http", "https", "mailto", "tel"]``.
"""

from typing import Iterable, overload

__version__: str

# link_rel and url_schemes: one space-separated str, or a list or tuple of
# str.
_Tokens = str | list[str] | tuple[str, ...]

@overload
def render(text: str, *, hard_breaks: bool = True, typography: bool = True,
           code_language_class: bool = False, heading_ids: bool = False,
           footnotes: bool = False, id_prefix: str = "",
           link_rel: _Tokens = "nofollow", links_new_tab: bool = False,
           image_proxy: str = "", image_proxy_key: str = "",
           url_schemes: _Tokens = "http https mailto") -> str:
    """Markdown to a sanitized HTML fragment, str in and str out (through
    UTF-8 with 'surrogateescape'): exactly the program's output without
    options.

    >>> render("# Intro", heading_ids=True, id_prefix="user-content-")
    '<h1 id="user-content-intro">Intro</h1>\\n'
    """
@overload
def render(text: bytes, *, hard_breaks: bool = True, typography: bool = True,
           code_language_class: bool = False, heading_ids: bool = False,
           footnotes: bool = False, id_prefix: str = "",
           link_rel: _Tokens = "nofollow", links_new_tab: bool = False,
           image_proxy: str = "", image_proxy_key: str = "",
           url_schemes: _Tokens = "http https mailto") -> bytes:
    """Markdown to a sanitized HTML fragment, bytes in and bytes out."""

class Renderer:
    """Options built once, for any number of documents and threads.

    >>> r = Renderer(link_rel="nofollow ugc", links_new_tab=True)
    >>> r.render("[docs](https://example.com)")
    '<p><a href="https://example.com" rel="nofollow ugc noopener noreferrer" target="_blank">docs</a></p>\\n'

    Its repr shows the options, with image_proxy_key as <hidden>.
    """

    def __init__(self, *, hard_breaks: bool = True, typography: bool = True,
                 code_language_class: bool = False, heading_ids: bool = False,
                 footnotes: bool = False, id_prefix: str = "",
                 link_rel: _Tokens = "nofollow", links_new_tab: bool = False,
                 image_proxy: str = "", image_proxy_key: str = "",
                 url_schemes: _Tokens = "http https mailto") -> None: ...
    @overload
    def render(self, text: str) -> str:
        """text with this Renderer's options, as render(text, **options)."""
    @overload
    def render(self, text: bytes) -> bytes: ...
    @staticmethod
    def _from_text(pairs: Iterable[tuple[str, str]]) -> Renderer:
        """Options in their text forms ("true"/"false", space-separated
        tokens), as the re-render's --option takes them; any refusal is a
        ValueError."""
