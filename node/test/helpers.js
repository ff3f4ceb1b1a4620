'use strict';
// What the tests run against, set by test/run: the package as installed
// from its tarball, the program and the test tool render_with of the same
// build, and the golden and hostile documents.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through node/test/run BUILD_DIR`);
  return value;
}

const packageDir = setting('QM_NODE_PACKAGE');
const program = setting('QM_PROGRAM');
const renderWith = setting('QM_RENDER_WITH');
const goldenDir = setting('QM_GOLDEN_DIR');
const hostileDir = setting('QM_HOSTILE_DIR');

const quorbel = require(packageDir);

const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());
const booleanOptions = new Set(['hard_breaks', 'typography', 'code_language_class',
  'heading_ids', 'footnotes', 'links_new_tab']);

// NAME=VALUE lines (the C interface's text forms) as a JavaScript options
// object: booleans as booleans, everything else as the same string.
function jsOptions(lines) {
  const options = {};
  for (const line of lines) {
    const eq = line.indexOf('=');
    const name = line.slice(0, eq);
    const value = line.slice(eq + 1);
    options[camel(name)] = booleanOptions.has(name) ? value === 'true' : value;
  }
  return options;
}

// The program's bytes for `input` (a Buffer), through render_with when
// options in text form are given.
function programBytes(input, optionLines = null) {
  const args = { input, maxBuffer: 1 << 30 };
  return optionLines === null
    ? execFileSync(program, [], args)
    : execFileSync(renderWith, optionLines, args);
}

// The option catalogue as the C interface of the build's shared library
// lists it: [name, kind, default in text form, secret, summary] each.
function cCatalogue() {
  const script = `
import ctypes, json, sys
class Info(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("kind", ctypes.c_int), ("default", ctypes.c_char_p),
                ("secret", ctypes.c_int), ("summary", ctypes.c_char_p)]
lib = ctypes.CDLL(sys.argv[1])
lib.quorbel_markdown_option_count.restype = ctypes.c_size_t
lib.quorbel_markdown_option_at.restype = ctypes.POINTER(Info)
lib.quorbel_markdown_option_at.argtypes = [ctypes.c_size_t]
kinds = ["boolean", "text", "tokens"]
out = []
for i in range(lib.quorbel_markdown_option_count()):
    o = lib.quorbel_markdown_option_at(i).contents
    out.append([o.name.decode(), kinds[o.kind], o.default.decode(), bool(o.secret), o.summary.decode()])
print(json.dumps(out))
`;
  const library = path.join(path.dirname(program), 'libquorbel_markdown.so');
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, library], { encoding: 'utf8' }));
}

function goldenDocuments() {
  return fs.readdirSync(goldenDir).filter((f) => f.endsWith('.md')).sort()
    .map((f) => ({ name: f, bytes: fs.readFileSync(path.join(goldenDir, f)) }));
}

// Each golden option case: its Markdown, its options in text form, and
// the expected bytes.
function goldenOptionCases() {
  const dir = path.join(goldenDir, 'options');
  return fs.readdirSync(dir).filter((f) => f.endsWith('.md')).sort().map((f) => {
    const base = path.join(dir, f.slice(0, -3));
    return {
      name: f.slice(0, -3),
      markdown: fs.readFileSync(`${base}.md`),
      lines: fs.readFileSync(`${base}.options`, 'utf8').split('\n').filter(Boolean),
      expected: fs.readFileSync(`${base}.html`),
    };
  });
}

function hostileDocuments() {
  const index = JSON.parse(fs.readFileSync(path.join(hostileDir, 'index.json'), 'utf8'));
  return {
    options: index.options,
    documents: index.documents.map(([file, name]) => ({
      name, bytes: fs.readFileSync(path.join(hostileDir, file)),
    })),
  };
}

module.exports = {
  quorbel, packageDir, camel, jsOptions, programBytes, cCatalogue, goldenDocuments,
  goldenOptionCases, hostileDocuments,
};
