// The package's interface: loading from every kind of source, the options
// as the Node.js package names, checks and refuses them, and its errors.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { wasm, native, packageDir } from './helpers.mjs';

const modulePath = path.join(packageDir, 'quorbel_markdown.wasm');
const post = 'Hello *world* -- see <https://example.org>\n';
const postHtml = native.render(post);

test('render before the module is loaded: an Error that says to call init', () => {
  assert.throws(() => wasm.render(post), (e) => e.constructor === Error && /call init\(\)/.test(e.message));
  assert.throws(() => wasm.version(), /call init\(\)/);
});

test('init and initSync load the module from each kind of source', async () => {
  const bytes = fs.readFileSync(modulePath);
  const compiled = new WebAssembly.Module(bytes);
  const sources = [
    ['the default, beside index.js', undefined],
    ['a file: URL', pathToFileURL(modulePath)],
    ['a file: URL as a string', pathToFileURL(modulePath).href],
    ['a Response', new Response(bytes, { headers: { 'Content-Type': 'application/wasm' } })],
    ['a Response of another type', new Response(bytes)],
    ['a promise of a Response', Promise.resolve(new Response(bytes))],
    ['bytes', new Uint8Array(bytes)],
    ['an ArrayBuffer', bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)],
    ['a WebAssembly.Module', compiled],
  ];
  for (const [name, source] of sources) {
    await wasm.init(source);
    assert.equal(wasm.render(post), postHtml, name);
  }
  for (const [name, source] of [['bytes', bytes], ['a WebAssembly.Module', compiled]]) {
    wasm.initSync(source);
    assert.equal(wasm.render(post), postHtml, `initSync, ${name}`);
  }
  await assert.rejects(wasm.init(new Response('missing', { status: 404 })), /HTTP 404/);
  await assert.rejects(wasm.init(42), TypeError);
  assert.throws(() => wasm.initSync('quorbel_markdown.wasm'), TypeError);
  // A failed load leaves the loaded module in place.
  assert.equal(wasm.render(post), postHtml);
});

test('the option catalogue and the version are the Node.js package\'s', async () => {
  await wasm.init();
  assert.deepEqual(wasm.options(), native.options);
  assert.ok(Object.isFrozen(wasm.options()) && wasm.options().every(Object.isFrozen));
  assert.equal(wasm.version(), native.version);
});

test('options the Node.js package refuses are refused with its error and message', async () => {
  await wasm.init();
  const inherited = Object.create({ headingIds: true });
  const cases = [
    ['not an object', 5],
    ['an array', [true]],
    ['a string', 'headingIds'],
    ['an unknown name', { headingId: true }],
    ['an unknown name beside known ones', { footnotes: true, Footnotes: true }],
    ['a string for a boolean', { hardBreaks: 'false' }],
    ['null for a boolean', { typography: null }],
    ['a number for a string', { idPrefix: 7 }],
    ['an array for a string', { imageProxy: ['https://x'] }],
    ['an object for tokens', { linkRel: { ugc: true } }],
    ['a non-string in tokens', { urlSchemes: ['http', 1] }],
    ['a bad id prefix', { idPrefix: 'a b' }],
    ['a long id prefix', { idPrefix: 'x'.repeat(33) }],
    ['a NUL in a string', { idPrefix: 'a\0b' }],
    ['a NUL in a token', { linkRel: ['ugc\0'] }],
    ['an unknown rel token', { linkRel: 'ugc friend' }],
    ['a refused scheme', { urlSchemes: 'http javascript' }],
    ['a scheme that is not one', { urlSchemes: ['ht tp:'] }],
    ['a bad proxy address', { imageProxy: 'ftp://x', imageProxyKey: '' }],
    ['an inherited option of the wrong type', Object.create({ footnotes: 1 })],
  ];
  for (const [name, options] of cases) {
    let expected;
    try {
      native.render(post, options);
    } catch (e) {
      expected = e;
    }
    assert.ok(expected, `${name}: the Node.js package refuses it`);
    assert.throws(() => wasm.render(post, options),
      (e) => e.constructor === expected.constructor && e.message === expected.message,
      `${name}: ${expected.name}: ${expected.message}`);
  }
  // What both take: undefined values, null or no options, inherited names.
  const accepted = [undefined, null, {}, { idPrefix: undefined }, inherited,
    { linkRel: [], urlSchemes: 'https' }, { linkRel: 'ugc nofollow', linksNewTab: true }];
  for (const options of accepted) {
    assert.equal(wasm.render('# A\n[x](http://e.org/)', options),
      native.render('# A\n[x](http://e.org/)', options), String(options));
  }
});

test('the image proxy\'s key is refused: proxied images are rendered on the server', async () => {
  await wasm.init();
  const server = /^imageProxyKey: proxied images are rendered on the server: a key in a page is public/;
  for (const options of [
    { imageProxy: 'https://camo.example.org', imageProxyKey: 'secret' },
    { imageProxyKey: 'secret' },
    { imageProxy: 'https://camo.example.org' },
  ]) {
    assert.throws(() => wasm.render('![a](http://x.org/a.png)', options),
      (e) => e instanceof RangeError && server.test(e.message) && !e.message.includes('secret'));
  }
  // The empty key is the default, and means no proxy.
  assert.equal(wasm.render('![a](http://x.org/a.png)', { imageProxyKey: '', imageProxy: '' }),
    native.render('![a](http://x.org/a.png)'));
  // A refusal leaves the module as it was.
  assert.equal(wasm.render(post), postHtml);
});

test('inputs other than a string or bytes are a TypeError; bytes give bytes', async () => {
  await wasm.init();
  for (const input of [undefined, null, 5, {}, [1], new Uint16Array(2), new ArrayBuffer(2)]) {
    assert.throws(() => wasm.render(input), TypeError);
  }
  const out = wasm.render(Buffer.from(post));
  assert.ok(out instanceof Uint8Array);
  assert.ok(Buffer.from(out).equals(Buffer.from(postHtml)));
  assert.equal(wasm.render(''), '');
  assert.equal(wasm.render(new Uint8Array(0)).length, 0);
  // A byte order mark at the start is kept, as the library keeps it.
  assert.equal(wasm.render('\uFEFFx'), native.render('\uFEFFx'));
});

test('the npm package holds the module, its loader and types, within 250 KB gzipped', async () => {
  const { execFileSync } = await import('node:child_process');
  const zlib = await import('node:zlib');
  const [packed] = JSON.parse(execFileSync('npm', ['pack', '--dry-run', '--json', '--loglevel=error'],
    { cwd: packageDir, encoding: 'utf8' }));
  assert.deepEqual(packed.files.map((f) => f.path).sort(),
    ['README.md', 'index.d.ts', 'index.js', 'package.json', 'quorbel_markdown.wasm']);
  const gzipped = ['quorbel_markdown.wasm', 'index.js'].reduce((n, f) =>
    n + zlib.gzipSync(fs.readFileSync(path.join(packageDir, f)), { level: 9 }).length, 0);
  assert.ok(gzipped <= 250_000, `${gzipped} bytes gzipped`);
});
