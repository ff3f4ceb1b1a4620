"""A site's options in a re-render, for files and tables alike.

They come from the command line (--option NAME=VALUE, the image proxy's key
from the environment), are checked by the library before any work starts,
travel to the workers with each task, and are kept in progress records and
stamps only as a fingerprint. On a worker, `converter` gives the function that
renders a post's Markdown with them.
"""

from __future__ import annotations

import dataclasses
import functools
import hashlib
import hmac
from typing import Any, Callable, Mapping, Sequence

from . import Renderer, render

# The environment variable that holds the image proxy's key: a command line
# can be read by every user of the machine.
KEY_VARIABLE = "QUORBEL_MARKDOWN_IMAGE_PROXY_KEY"

_SECRET = "image_proxy_key"


class OptionsError(Exception):
    """The options given cannot be used; the message says why, in one line."""


@dataclasses.dataclass(frozen=True, repr=False)
class SiteOptions:
    """A site's options in their text form, as --option gives them ("true"
    or "false" for a boolean), in the order given; they travel to the workers
    with each task. The image proxy's key is among them, so the repr hides
    it: Dask writes the arguments of a failed task into its log."""

    pairs: tuple[tuple[str, str | bytes], ...] = ()

    def __repr__(self) -> str:
        shown = ", ".join("%s=%s" % (name, "<hidden>" if name == _SECRET else repr(value))
                          for name, value in self.pairs)
        return "SiteOptions(%s)" % shown

    def renderer(self) -> Renderer:
        """The options built; ValueError names what the library refuses."""
        return Renderer._from_text(self.pairs)

    def fingerprint(self) -> list[list[str]]:
        """What a record keeps of the options, to tell whether a post was
        rendered with these: the last value of each name, in name order, with
        the key replaced by a keyed digest of a fixed text. That digest tells
        no more about the key than the output's signed image addresses
        already do."""
        last = dict(self.pairs)
        found = []
        for name in sorted(last):
            value = last[name]
            if name == _SECRET:
                key = value if isinstance(value, bytes) else value.encode("utf-8", "surrogateescape")
                value = "hmac-sha256:" + hmac.new(key, b"quorbel_markdown rerender options",
                                                  hashlib.sha256).hexdigest()
            elif isinstance(value, bytes):
                value = value.decode("utf-8", "surrogateescape")
            found.append([name, value])
        return found


def from_command_line(given: Sequence[str], environ: Mapping[bytes, bytes]) -> SiteOptions:
    """The options of --option NAME=VALUE, with the proxy's key from the
    environment, checked by the library before any work starts."""
    pairs: list[tuple[str, str | bytes]] = []
    for item in given:
        name, equals, value = item.partition("=")
        if not equals or not name:
            raise OptionsError("--option expects NAME=VALUE, not %r" % item)
        if name == _SECRET:
            raise OptionsError("--option image_proxy_key is refused: other users of the "
                               "machine can read a command line; put the key in the "
                               "environment variable %s" % KEY_VARIABLE)
        pairs.append((name, value))
    if dict(pairs).get("image_proxy"):
        key = environ.get(KEY_VARIABLE.encode())
        if not key:
            raise OptionsError("--option image_proxy needs the proxy's key in the "
                               "environment variable %s, which is %s"
                               % (KEY_VARIABLE, "empty" if key is not None else "not set"))
        pairs.append((_SECRET, key))
    options = SiteOptions(tuple(pairs))
    try:
        options.renderer()
    except ValueError as error:
        raise OptionsError("--option: %s" % error) from error
    return options


def converter(options: SiteOptions) -> Callable[[Any], Any]:
    """The function that renders a post's Markdown (str or bytes, given back
    as the same type) with these options: render() itself for none."""
    return render if not options.pairs else _renderer_for(options).render


@functools.lru_cache(maxsize=4)
def _renderer_for(options: SiteOptions) -> Renderer:
    # One Renderer per worker process for the options of a run, whatever the
    # number of tasks it runs.
    return options.renderer()
