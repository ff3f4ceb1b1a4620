#!/usr/bin/python3
"""Microseconds per post of the Python entries with and without site options.

    benchmarks/python_options_bench.py CORPUS [--post-bytes N] [--rounds N]
        [--package-dir DIR] [--baseline-dir DIR]

CORPUS is a directory of Markdown documents (*.md, searched recursively) or a
single document, cut into posts of consecutive paragraphs (about --post-bytes
each, as in rerender_bench.py). Each round converts every post once per way,
the ways taking turns so that a busy machine slows them alike; the time is
this process's CPU time, which other processes' load disturbs less than the
clock's, and the best round counts:

  render(text)                   the program's defaults, no options object
  baseline render(text)          the same from another build (--baseline-dir),
                                 to compare against a build before a change
  Renderer(**o).render(text)     options built once, before the loop
  render(text, **o)              options looked up in render()'s cache
  Renderer(**o) per post         options built for every post, which is what
                                 the cache saves

with o a site's usual options: heading ids under a prefix, footnotes, code
language classes, a rel, new tabs and a signing image proxy. Posts are str,
as a web application holds them.
"""

import argparse
import glob
import importlib.util
import os
import sys
import time

from rerender_bench import BUILD_PACKAGE, documents, posts

SITE_OPTIONS = dict(heading_ids=True, id_prefix="user-content-", footnotes=True,
                    code_language_class=True, link_rel=["nofollow", "ugc"],
                    links_new_tab=True, image_proxy="https://img.example.com",
                    image_proxy_key="benchmark-key")


def load_core(package_dir):
    """The compiled module of another build, beside this one's."""
    found = glob.glob(os.path.join(package_dir, "quorbel_markdown", "_core*.so"))
    if not found:
        sys.exit("no compiled module in %s" % package_dir)
    spec = importlib.util.spec_from_file_location("_core", found[0])
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("corpus")
    parser.add_argument("--post-bytes", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--package-dir", default=BUILD_PACKAGE,
                        help="where to import the package from, when it exists "
                             "(default: %(default)s)")
    parser.add_argument("--baseline-dir",
                        help="the python/ folder of another build, to time its render(text)")
    args = parser.parse_args()
    if os.path.isdir(os.path.join(args.package_dir, "quorbel_markdown")):
        sys.path.insert(0, os.path.abspath(args.package_dir))
    import quorbel_markdown
    from quorbel_markdown import Renderer, render

    texts = [p.decode("utf-8", "surrogateescape")
             for p in posts(documents(args.corpus), args.post_bytes)]
    if not texts:
        sys.exit("no documents in %s" % args.corpus)
    size = sum(len(t.encode("utf-8", "surrogateescape")) for t in texts)
    print("quorbel_markdown %s, %d posts of %.0f bytes on average, %d rounds"
          % (quorbel_markdown.__version__, len(texts), size / len(texts), args.rounds))

    options = SITE_OPTIONS
    renderer = Renderer(**options)
    # The ways give the same bytes; a benchmark of wrong output is no use.
    assert [renderer.render(t) for t in texts[:200]] == [render(t, **options) for t in texts[:200]]

    ways = [
        ("render(text)", lambda: [render(t) for t in texts]),
        ("Renderer(**o).render(text)", lambda: [renderer.render(t) for t in texts]),
        ("render(text, **o)", lambda: [render(t, **options) for t in texts]),
        ("Renderer(**o) per post", lambda: [Renderer(**options).render(t) for t in texts]),
    ]
    if args.baseline_dir:
        baseline = load_core(args.baseline_dir).render
        ways.insert(1, ("baseline render(text)", lambda: [baseline(t) for t in texts]))

    best = {name: float("inf") for name, _ in ways}
    for _ in range(args.rounds):
        for name, work in ways:
            start = time.process_time()
            work()
            best[name] = min(best[name], time.process_time() - start)
    plain = best["render(text)"]
    for name, _ in ways:
        seconds = best[name]
        print("%-28s %8.2f us/post  %8.0f posts/s  %5.3fx render(text)"
              % (name, seconds / len(texts) * 1e6, len(texts) / seconds, seconds / plain))


if __name__ == "__main__":
    main()
