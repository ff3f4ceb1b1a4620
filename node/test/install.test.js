'use strict';
// The install step names the piece that is missing, in one line, and
// leaves no binding behind when it fails.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { packageDir } = require('./helpers');

const empty = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-node-empty-'));

// A copy of the installed package without its binding, so that the
// binding the other tests use is never touched, and without the
// WebAssembly build it may carry (its fallback has tests of its own, with
// the browser package's).
function unbuiltCopy() {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-node-package-'));
  const left = [path.join(packageDir, 'build'), path.join(packageDir, 'wasm')];
  fs.cpSync(packageDir, copy, { recursive: true, filter: (p) => !left.includes(p) });
  return copy;
}

function build(env) {
  const copy = unbuiltCopy();
  const run = spawnSync(process.execPath, [path.join(copy, 'scripts', 'build.js')],
    { env: { ...process.env, ...env }, encoding: 'utf8' });
  const built = fs.existsSync(path.join(copy, 'build', 'Release', 'quorbel_markdown.node'));
  fs.rmSync(copy, { recursive: true, force: true });
  return { status: run.status, stderr: run.stderr, built };
}

// [what is missing, environment, what the message must say]
const missing = [
  ['the library', { PKG_CONFIG_PATH: empty, PKG_CONFIG_LIBDIR: empty },
    /^quorbel-markdown: the quorbel_markdown library is not installed where pkg-config looks \(no quorbel_markdown\.pc\): install it with `cmake --install BUILD_DIR`.*PKG_CONFIG_PATH/],
  // A PATH with nothing on it; the compiler given by its full name.
  ['pkg-config', { PATH: empty, CXX: '/usr/bin/c++' },
    /^quorbel-markdown: pkg-config is not installed \(Debian: apt-get install pkg-config\)/],
  ['the compiler', { CXX: 'no-such-compiler-here' },
    /^quorbel-markdown: no C\+\+ compiler: no-such-compiler-here is not found \(Debian: apt-get install g\+\+\)/],
];

test('a failed install names what is missing, in one line, and leaves no binding', () => {
  for (const [what, env, message] of missing) {
    const { status, stderr, built } = build(env);
    assert.equal(status, 1, what);
    assert.match(stderr, message, what);
    assert.equal(stderr.trim().split('\n').length, 1, `${what}: ${stderr}`);
    assert.equal(built, false, what);
  }
});

// test/run sets PKG_CONFIG_PATH to the library it installed.
test('the install step builds the binding when every piece is there', () => {
  const { status, stderr, built } = build({});
  assert.equal(status, 0, stderr);
  assert.ok(built);
});

test('a package whose install step did not run says so when loaded', () => {
  const copy = unbuiltCopy();
  try {
    assert.throws(() => require(copy),
      /^Error: quorbel-markdown: the compiled binding is missing \(.*quorbel_markdown\.node\); `npm rebuild quorbel-markdown` builds it/);
  } finally {
    fs.rmSync(copy, { recursive: true, force: true });
  }
});
