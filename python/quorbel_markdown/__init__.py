"""Markdown to a sanitized HTML fragment, safe to show beside other users'
content: the converter of the ``quorbel_markdown`` program, in process.

    >>> import quorbel_markdown
    >>> quorbel_markdown.render("He said *hi*")
    '<p>He said <em>hi</em></p>\\n'
    >>> quorbel_markdown.render("# Intro", heading_ids=True, id_prefix="user-content-")
    '<h1 id="user-content-intro">Intro</h1>\\n'

``render`` takes ``str`` or ``bytes`` and returns the same type; without
options, exactly the bytes the program writes for the same input. A site's
options are keyword arguments (``help(quorbel_markdown.Renderer)`` lists
them, and ``OPTIONS`` describes each); ``Renderer(**options)`` holds them
built for a loop over many posts.
``/usr/bin/python3 -m quorbel_markdown.rerender`` re-renders a store of posts
on a Dask cluster.
"""

try:
    from ._core import OPTIONS, Option, Renderer, __version__, render
except ImportError as error:  # pragma: no cover - only without a build
    import sys as _sys

    # Named after the package, so that "python3 -m quorbel_markdown.rerender"
    # reports it in one line rather than a traceback.
    raise ImportError(
        "quorbel_markdown's compiled part is missing for this Python (%s); it "
        "is built for Debian's /usr/bin/python3: build and install the package "
        "(cmake --install BUILD_DIR) and import it with that interpreter, not "
        "from its source folder" % _sys.executable, name=__name__) from error

__all__ = ["render", "Renderer", "OPTIONS", "Option", "__version__"]
