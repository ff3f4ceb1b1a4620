#!/usr/bin/env python3
"""Where the bytes of the browser package's module go.

  benchmarks/wasm/size.py MODULE_WITH_NAMES [SHIPPED_MODULE]

MODULE_WITH_NAMES is the module of a build that kept its function names
(configured with -DQM_WASM_NAMES=ON; benchmarks/wasm/size builds one).
Every function's body is put in a part by its name (engine, sanitizer, RE2,
runtime, ...). The data (tables and strings) is put in parts by the object
files it comes from, found in the build directory beside the module: the
data segments of each part's objects, all-zero ones left out; what is left
of the module's data is the runtime's. A segment counts when its bytes
are found in the module's data (an object holds data the link leaves out);
tables of addresses, which the link rewrites, are not found and count as
the runtime's, so the figures for the parts are on the low side. Each part is given raw and gzipped
(its bytes compressed alone, so the parts add up to a little more than the
whole).
"""
import gzip
import os
import re
import subprocess
import sys
from collections import defaultdict


def leb(data, pos):
    result = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return result, pos


def sections(data):
    assert data[:4] == b"\0asm"
    pos = 8
    while pos < len(data):
        sid = data[pos]
        size, body = leb(data, pos + 1)
        yield sid, data[body:body + size]
        pos = body + size


def parse(data):
    imported_funcs = 0
    bodies = []
    names = {}
    datas = []
    for sid, body in sections(data):
        if sid == 2:  # imports
            count, p = leb(body, 0)
            for _ in range(count):
                n, p = leb(body, p); p += n
                n, p = leb(body, p); p += n
                kind = body[p]; p += 1
                if kind == 0:
                    _, p = leb(body, p); imported_funcs += 1
                elif kind == 1:
                    p += 1; flags, p = leb(body, p); _, p = leb(body, p)
                    if flags & 1: _, p = leb(body, p)
                elif kind == 2:
                    flags, p = leb(body, p); _, p = leb(body, p)
                    if flags & 1: _, p = leb(body, p)
                elif kind == 3:
                    p += 2
                elif kind == 4:
                    p += 1; _, p = leb(body, p)
        elif sid == 10:  # code
            count, p = leb(body, 0)
            for _ in range(count):
                size, p = leb(body, p)
                bodies.append(body[p:p + size]); p += size
        elif sid == 11:  # data
            count, p = leb(body, 0)
            for _ in range(count):
                flags, p = leb(body, p)
                offset = None
                if flags in (0, 2):
                    if flags == 2: _, p = leb(body, p)
                    assert body[p] == 0x41  # i32.const
                    offset, p = leb(body, p + 1)  # unsigned read: fine for a position
                    assert body[p] == 0x0B; p += 1
                size, p = leb(body, p)
                datas.append((offset, body[p:p + size])); p += size
        elif sid == 0:
            n, p = leb(body, 0)
            if body[p:p + n] != b"name":
                continue
            p += n
            while p < len(body):
                sub = body[p]; size, q = leb(body, p + 1); end = q + size
                if sub == 1:
                    count, q = leb(body, q)
                    for _ in range(count):
                        idx, q = leb(body, q)
                        n, q = leb(body, q)
                        names[idx] = body[q:q + n].decode("utf-8", "replace"); q += n
                p = end
    functions = [(names.get(imported_funcs + i, f"f{i}"), b) for i, b in enumerate(bodies)]
    return functions, datas


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                             text=True, check=True).stdout.split("\n")
        return out[:len(names)]
    except (OSError, subprocess.CalledProcessError):
        return names


# Parts by function name, first match wins.
PARTS = [
    ("RE2", r"^re2::|^re2_|RE2|re2::"),
    ("Unicode tables (utf8proc)", r"^utf8proc_|unsafe_get_property|seqindex|grapheme"),
    ("sanitizer", r"quorbel::sanitizer::|sanitizer::|^sanitize|Tokenizer|Policy|URL"),
    ("engine (Markdown and HTML renderer)", r"quorbel::markdown::|markdown::|smartypants|anchor::|quorbel::anchor"),
    ("options and interface", r"quorbel::|qmw_|quorbel_markdown_"),
    ("text helpers", r"quorbel::text::|text::"),
    ("C++ runtime (libc++, exceptions)", r"^std::|^__cxa|^__cxx|^operator new|^operator delete|__gxx|_Unwind|__cxxabiv1|^void std::|^bool std::|^int std::|^char std::|libc\+\+|std::__2"),
    ("C runtime (libc, malloc)", r"^[a-z_0-9]+$|^__|^\$"),
]


# Data parts by object directory (CMake's TARGET.dir), first match wins.
DATA_PARTS = [
    ("Unicode tables (from utf8proc)", ["utf8proc_compact.dir"]),
    ("RE2", ["re2.dir"]),
    ("sanitizer", ["sanitizer.dir"]),
    ("engine (Markdown and HTML renderer)", ["markdown.dir", "anchor.dir", "text.dir"]),
    ("options and interface", ["quorbel.dir", "quorbel_markdown_wasm.dir"]),
]


def object_data(build_dir, module_data):
    """{part: [segment bytes]} from the objects of each part, as found in
    module_data."""
    found = defaultdict(list)
    for dirpath, _, files in os.walk(build_dir):
        for part, markers in DATA_PARTS:
            if any(m in dirpath.split(os.sep) for m in markers):
                for f in files:
                    if f.endswith(".o"):
                        _, datas = parse(open(os.path.join(dirpath, f), "rb").read())
                        found[part] += [d for _, d in datas
                                        if len(d) >= 3 and any(d) and d in module_data]
                break
    return found


def part_of(name):
    for part, pattern in PARTS:
        if re.search(pattern, name):
            return part
    return "other"


def main():
    files = [a for a in sys.argv[1:] if not a.startswith("--")]
    named = open(files[0], "rb").read()
    shipped = open(files[-1], "rb").read()
    functions, datas = parse(named)
    readable = demangle([n for n, _ in functions])
    parts = defaultdict(list)
    for (name, body), pretty in zip(functions, readable):
        parts[part_of(pretty)].append(body)
    build_dir = os.path.dirname(os.path.dirname(os.path.abspath(files[0])))
    data_total = sum(len(b) for _, b in datas)
    known = 0
    # The module's data as it lies in memory: the optimiser leaves runs of
    # zeros out of the segments.
    start = min(o for o, _ in datas)
    image = bytearray(max(o + len(b) for o, b in datas) - start)
    for offset, body in datas:
        image[offset - start:offset - start + len(body)] = body
    module_data = bytes(image)
    data_total = len(module_data)
    for part, chunks in object_data(build_dir, module_data).items():
        parts[part + ": data"] += chunks
        known += sum(len(c) for c in chunks)
    # The rest of the data: C and C++ runtime tables and strings.
    parts["runtime and address tables: data"].append(module_data[:max(0, data_total - known)])
    rows = []
    for part, chunks in parts.items():
        raw = b"".join(chunks)
        rows.append((len(gzip.compress(raw, 9)), len(raw), part, len(chunks)))
    rows.sort(reverse=True)
    print(f"{'part':40} {'bytes':>9} {'gzipped':>9}")
    for gz, raw, part, count in rows:
        print(f"{part:40} {raw:9} {gz:9}")
    print(f"{'module as shipped':40} {len(shipped):9} {len(gzip.compress(shipped, 9)):9}")
    # By component, code and data together.
    merged = defaultdict(list)
    for part, chunks in parts.items():
        name = part.split(": data")[0]
        if name.startswith(("C++ runtime", "C runtime", "runtime", "other")):
            name = "runtime (C and C++ libraries, address tables)"
        if name.startswith("Unicode tables"):
            name = "Unicode tables (from utf8proc)"
        merged[name] += chunks
    print(f"\n{'component':40} {'bytes':>9} {'gzipped':>9}")
    for raw, gz, name in sorted(((len(b"".join(c)), len(gzip.compress(b"".join(c), 9)), n)
                                 for n, c in merged.items()), key=lambda r: -r[1]):
        print(f"{name:40} {raw:9} {gz:9}")
    if "--top" in sys.argv:
        top = sorted(((len(b), p) for (n, b), p in zip(functions, readable)), reverse=True)[:40]
        for size, p in top:
            print(f"{size:8} {p[:120]}")


if __name__ == "__main__":
    main()
