// The Node.js package, installed from its tarball where the native binding
// cannot be built (no C++ compiler; the library not installed), installs
// all the same, says in one line that it runs on the WebAssembly build, and
// has the native package's interface, errors and bytes.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { packageDir, native, jsOptions, goldenDocuments, goldenOptionCases } from './helpers.mjs';

const nodeDir = path.join(packageDir, '..', 'node');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-node-fallback-'));
execFileSync('npm', ['pack', '--pack-destination', work, '--loglevel=error'],
  { cwd: nodeDir, stdio: ['ignore', 'ignore', 'inherit'] });
const tarball = path.join(work, fs.readdirSync(work).find((f) => f.endsWith('.tgz')));
const empty = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-node-empty-'));

// Installs the tarball into a new project with `env`: the install step's
// status and what it wrote, and the installed package.
function install(name, env) {
  const app = path.join(work, name);
  fs.mkdirSync(app);
  fs.writeFileSync(path.join(app, 'package.json'), '{"name": "app", "private": true}');
  const run = spawnSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--foreground-scripts',
    '--loglevel=error', tarball], { cwd: app, env: { ...process.env, ...env }, encoding: 'utf8' });
  const dir = path.join(app, 'node_modules', 'quorbel-markdown');
  return { status: run.status, stderr: run.stderr, dir, built: fs.existsSync(path.join(dir, 'build', 'Release')) };
}

const installs = [
  ['no C++ compiler', { CXX: 'no-such-compiler-here' }, /no C\+\+ compiler: no-such-compiler-here is not found/],
  ['the library not installed', { PKG_CONFIG_PATH: empty, PKG_CONFIG_LIBDIR: empty },
    /the quorbel_markdown library is not installed where pkg-config looks/],
];

test('installed where the binding cannot be built: one line, and the native package\'s bytes and errors', async () => {
  for (const [name, env, why] of installs) {
    const { status, stderr, dir, built } = install(name.replace(/\W+/g, '-'), env);
    assert.equal(status, 0, `${name}: ${stderr}`);
    const lines = stderr.split('\n').filter((l) => l.startsWith('quorbel-markdown:'));
    assert.equal(lines.length, 1, `${name}: ${stderr}`);
    assert.match(lines[0], /^quorbel-markdown: using the WebAssembly build \(same interface/);
    assert.match(lines[0], why);
    assert.equal(built, false, name);

    const quorbel = createRequire(path.join(dir, 'index.js'))(dir);
    const esm = await import(path.join(dir, 'index.mjs'));
    assert.equal(esm.render, quorbel.render);
    assert.deepEqual(quorbel.options, native.options);
    assert.equal(quorbel.version, native.version);
    for (const { name: doc, bytes } of goldenDocuments()) {
      assert.deepEqual(quorbel.render(bytes), native.render(bytes), `${name}: ${doc}`);
      assert.equal(quorbel.render(bytes.toString('utf8')), native.render(bytes.toString('utf8')), `${name}: ${doc}`);
      assert.deepEqual(await quorbel.renderAsync(bytes), native.render(bytes), `${name}: ${doc}, renderAsync`);
    }
    for (const { name: c, markdown, lines: options } of goldenOptionCases()) {
      if (options.some((l) => l.startsWith('image_proxy'))) continue;  // refused: a browser package's rule
      const o = jsOptions(options);
      assert.deepEqual(quorbel.render(markdown, o), native.render(markdown, o), `${name}: ${c}`);
    }
    assert.ok(quorbel.render(Buffer.from('*x*')) instanceof Buffer);
    for (const [input, options] of [[5, undefined], ['x', { nope: 1 }], ['x', { idPrefix: 'a b' }], [null, null]]) {
      let expected;
      try { native.render(input, options); } catch (e) { expected = e; }
      assert.throws(() => quorbel.render(input, options),
        (e) => e.constructor === expected.constructor && e.message === expected.message, String(input));
      await assert.rejects(quorbel.renderAsync(input, options),
        (e) => e.constructor === expected.constructor && e.message === expected.message.replace('render()', 'renderAsync()'));
    }
  }
});
