'use strict';
// Strings and bytes in and out, the options in JavaScript spelling and
// their list, and the errors render throws and renderAsync rejects with.
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { test } = require('node:test');
const {
  quorbel, programBytes, camel, cCatalogue, goldenDocuments,
} = require('./helpers');

const { render, renderAsync, options, version } = quorbel;

test('version is the library\'s', () => {
  assert.match(version, /^\d+\.\d+\.\d+$/);
  assert.equal(version, require('../package.json').version);
});

test('bytes that are not UTF-8 survive a Buffer round trip unchanged', async () => {
  const cases = [
    Buffer.from([0xff, 0xfe, 0x41, 0x0a]),
    Buffer.from('caf\xe9 *au* lait\n', 'latin1'),
    Buffer.from([0xc3, 0x28, 0x20, 0x2a, 0xe2, 0x82, 0x2a, 0x0a]),
    Buffer.from('a\0b `c\0d`\n', 'latin1'),
    Buffer.from([0xed, 0xa0, 0x80, 0xf4, 0x90, 0x80, 0x80]),
    Buffer.alloc(0),
  ];
  for (const input of cases) {
    const expected = programBytes(input);
    const out = render(input);
    assert.ok(Buffer.isBuffer(out));
    assert.deepEqual(out, expected, input.toString('hex'));
    assert.deepEqual(await renderAsync(input), expected, input.toString('hex'));
  }
  assert.deepEqual(render(Buffer.from([0xff, 0x41])), Buffer.from('<p>\xffA</p>\n', 'latin1'));
});

test('a Uint8Array gives a Buffer of its own bytes, a view at an offset only those', async () => {
  const whole = Buffer.from('xx*yes*xx');
  const view = new Uint8Array(whole.buffer, whole.byteOffset + 2, 5);
  const expected = Buffer.from('<p><em>yes</em></p>\n');
  for (const out of [render(view), await renderAsync(view)]) {
    assert.ok(Buffer.isBuffer(out));
    assert.deepEqual(out, expected);
  }
  assert.deepEqual(render(new Uint8Array(0)), Buffer.alloc(0));
});

test('a string gives a string: the program\'s bytes for its UTF-8 form', async () => {
  const cases = [
    ['He said "hi" -- *twice*', '<p>He said “hi” – <em>twice</em></p>\n'],
    ['', ''],
    ['# Ünïcödé 🙂', '<h1>Ünïcödé 🙂</h1>\n'],
    // Long ASCII runs around characters of two, three and four bytes.
    ['a'.repeat(37) + ' é -- 🙂 ' + 'b'.repeat(16) + 'ü',
     '<p>' + 'a'.repeat(37) + ' é – 🙂 ' + 'b'.repeat(16) + 'ü</p>\n'],
    ['<script>alert(1)</script>', '\n'],
    ['[x](javascript:alert)', '<p>x</p>\n'],
  ];
  for (const [input, expected] of cases) {
    const fromProgram = programBytes(Buffer.from(input, 'utf8')).toString('utf8');
    assert.equal(render(input), fromProgram, input);
    assert.equal(await renderAsync(input), fromProgram, input);
    assert.equal(render(input), expected, input);
  }
  // A lone surrogate has no UTF-8 form: it goes in as U+FFFD.
  assert.equal(render('a\ud800b'), render('a\ufffdb'));
});

test('a string renders as its UTF-8 bytes do, whatever its characters', () => {
  // ASCII runs of every length around the sixteen units the binding
  // converts at a time, between characters of two, three and four bytes and
  // lone surrogates of either half (which go in as U+FFFD).
  const wide = ['é', 'ÿ', 'Ā', '߿', 'ࠀ', '“', '中', '\uffff', '🙂', '\u{10ffff}',
    '\ud800', '\udbff', '\udc00', '\udfff', '\ud83d'];
  const ascii = 'abc xyz 019 *_`<>&"\'-.\n';
  let seed = 7;
  const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  for (let round = 0; round < 300; ++round) {
    let text = '';
    for (let pieces = 1 + next(5); pieces > 0; --pieces) {
      for (let k = next(40); k > 0; --k) text += ascii[next(ascii.length)];
      for (let k = next(3); k > 0; --k) text += wide[next(wide.length)];
    }
    const bytes = Buffer.from(text, 'utf8');
    assert.equal(render(text), render(bytes).toString('utf8'), JSON.stringify(text));
  }
});

test('renderAsync copies the bytes it is given: the caller may reuse its buffer at once', async () => {
  const buffer = Buffer.from('*first*\n');
  const pending = renderAsync(buffer);
  buffer.fill(0x41);
  assert.deepEqual(await pending, Buffer.from('<p><em>first</em></p>\n'));
});

test('options, in JavaScript spelling, do what their names say', () => {
  const cases = [
    ['a\nb', {}, '<p>a<br/>\nb</p>\n'],
    ['a\nb', { hardBreaks: false }, '<p>a\nb</p>\n'],
    ['"q" --', { typography: false }, '<p>&#34;q&#34; --</p>\n'],
    ['```js\nx\n```', { codeLanguageClass: true }, '<pre><code class="language-js">x\n</code></pre>\n'],
    ['# A b', { headingIds: true, idPrefix: 'user-content-' }, '<h1 id="user-content-a-b">A b</h1>\n'],
    ['[a](http://x.org)', { linkRel: ['ugc', 'nofollow'] }, '<p><a href="http://x.org" rel="ugc nofollow">a</a></p>\n'],
    ['[a](http://x.org)', { linkRel: '' }, '<p><a href="http://x.org">a</a></p>\n'],
    ['[a](tel:1)', { urlSchemes: 'http https tel' }, '<p><a href="tel:1" rel="nofollow">a</a></p>\n'],
    ['[a](tel:1)', { urlSchemes: ['tel'] }, '<p><a href="tel:1" rel="nofollow">a</a></p>\n'],
    // An option whose value is undefined is left at its default.
    ['a\nb', { hardBreaks: undefined, idPrefix: undefined }, '<p>a<br/>\nb</p>\n'],
  ];
  for (const [input, options, expected] of cases) {
    assert.equal(render(input, options), expected, `${input} ${JSON.stringify(options)}`);
  }
  assert.equal(render('*a*', null), render('*a*'));
  // The signing image proxy's form, with the keyed hash worked out here.
  const address = 'http://x.org/a.png';
  const mac = crypto.createHmac('sha1', 'k').update(address).digest('hex');
  const hex = Buffer.from(address).toString('hex');
  assert.equal(render(`![i](${address})`, { imageProxy: 'https://img.example', imageProxyKey: 'k' }),
    `<p><img src="https://img.example/${mac}/${hex}" alt="i"/>\n</p>\n`);
  const target = render('[a](http://x.org)', { linksNewTab: true });
  assert.match(target, /target="_blank"/);
  assert.match(render('x[^1]\n\n[^1]: n', { footnotes: true, idPrefix: 'c-' }),
    /^<p>x<sup id="c-fnref:1"><a href="#c-fn:1" rel="nofollow">1<\/a><\/sup><\/p>\n/);
  // Without the option, the same text is a reference link.
  assert.equal(render('x[^1]\n\n[^1]: n'), '<p>x<a href="n" rel="nofollow">^1</a></p>\n');
});

// [what, input, options, error class, message pattern]
const refusals = [
  ['a number', 42, undefined, TypeError, /^render\(\) takes a string, a Buffer or a Uint8Array, not number$/],
  ['undefined', undefined, undefined, TypeError, /not undefined$/],
  ['null', null, undefined, TypeError, /not null$/],
  ['an ArrayBuffer', new ArrayBuffer(4), undefined, TypeError, /not object$/],
  ['a Uint16Array', new Uint16Array(2), undefined, TypeError, /not object$/],
  ['options not an object', 'x', 'headingIds', TypeError, /^options must be an object, not string$/],
  ['options an array', 'x', [], TypeError, /^options must be an object, not array$/],
  ['an unknown option', 'x', { heading_ids: true }, TypeError, /^unknown option "heading_ids"; the options are hardBreaks, /],
  ['a boolean as a string', 'x', { headingIds: 'true' }, TypeError, /^headingIds must be a boolean, not string$/],
  ['a string as a number', 'x', { idPrefix: 3 }, TypeError, /^idPrefix must be a string, not number$/],
  ['null for an option', 'x', { typography: null }, TypeError, /^typography must be a boolean, not null$/],
  ['a token list of numbers', 'x', { urlSchemes: ['http', 1] }, TypeError, /^urlSchemes must hold strings, not number$/],
  ['a token list as an object', 'x', { linkRel: { a: 1 } }, TypeError, /^linkRel must be a string or an array of strings, not object$/],
  ['a bad id prefix', 'x', { idPrefix: 'a b' }, RangeError, /^idPrefix: only A-Z a-z 0-9 _ : \. - may appear/],
  ['a bad rel token', 'x', { linkRel: 'nofollow bogus' }, RangeError, /^linkRel: "bogus" is none of /],
  ['a refused scheme', 'x', { urlSchemes: ['https', 'javascript'] }, RangeError, /^urlSchemes: /],
  ['a proxy that is not http(s)', 'x', { imageProxy: 'ftp://x', imageProxyKey: 'k' }, RangeError, /^imageProxy: /],
  // Options that do not go together name the one missing.
  ['a proxy without its key', 'x', { imageProxy: 'https://img.example' }, RangeError,
    /^imageProxyKey: needed with an image proxy: an unsigned proxy would relay any address$/],
  ['a key without its proxy', 'x', { imageProxyKey: 'k' }, RangeError,
    /^imageProxy: needed with an image proxy key: the key alone does nothing$/],
  // The option is named in JavaScript spelling; the value quoted stays as given.
  ['a value that looks like a name', 'x', { idPrefix: 'link_rel without image_proxy' }, RangeError,
    /^idPrefix: only A-Z a-z 0-9 _ : \. - may appear, not "link_rel without image_proxy"$/],
  ['a NUL in a string option', 'x', { idPrefix: 'a\0b' }, RangeError, /^idPrefix: a NUL character cannot appear in it$/],
];

test('refusals: render throws, renderAsync rejects, with the same error', async () => {
  for (const [what, input, options, type, pattern] of refusals) {
    const expected = (e) => e instanceof type && pattern.test(e.message);
    assert.throws(() => render(input, options), expected, what);
    const promise = renderAsync(input, options);
    assert.ok(promise instanceof Promise, what);
    await assert.rejects(promise, (e) => e instanceof type &&
      pattern.test(e.message.replace(/^renderAsync\(\)/, 'render()')), what);
  }
});

test('no message shows the image proxy\'s key', async () => {
  const key = 'very-secret-key-4711';
  const bad = [
    { imageProxy: 'not a url', imageProxyKey: key },
    { imageProxyKey: key },
    { imageProxyKey: key, idPrefix: '!' },
  ];
  for (const options of bad) {
    const e = (() => { try { render('x', options); } catch (err) { return err; } return null; })();
    assert.ok(e instanceof RangeError, JSON.stringify(options));
    assert.ok(!e.message.includes(key), e.message);
  }
});

test('options built once serve many calls, and changed options take effect', () => {
  // The binding keeps recent options built; a different value must not hit
  // a stale entry.
  for (let i = 0; i < 20; i++) {
    const prefix = `p${i % 10}-`;
    assert.equal(render('# A', { headingIds: true, idPrefix: prefix }), `<h1 id="${prefix}a">A</h1>\n`);
  }
});

test('options lists the library\'s catalogue in JavaScript spelling, frozen', () => {
  const catalogue = cCatalogue();
  assert.ok(catalogue.length >= 11);
  assert.deepEqual(options, catalogue.map(([name, kind, value, secret, summary]) => ({
    name: camel(name), kind, default: kind === 'boolean' ? value === 'true' : value, secret, summary,
  })));
  assert.ok(Object.isFrozen(options) && options.every((o) => Object.isFrozen(o)));
  assert.deepEqual(options.filter((o) => o.secret).map((o) => o.name), ['imageProxyKey']);
});

// A value each kind refuses, and what the TypeError says after the name.
const otherType = {
  boolean: ['true', 'must be a boolean, not string'],
  text: [true, 'must be a string, not boolean'],
  tokens: [true, 'must be a string or an array of strings, not boolean'],
};

test('every option is a property of its kind: its default gives the program\'s bytes', async () => {
  const documents = goldenDocuments().map((d) => d.bytes);
  for (const option of options) {
    const values = [option.default];
    if (option.kind === 'tokens') values.push(option.default.split(' ').filter(Boolean));
    for (const value of values) {
      const given = { [option.name]: value };
      for (const document of documents) {
        assert.deepEqual(render(document, given), render(document), `${option.name} ${document}`);
      }
      assert.deepEqual(await renderAsync(documents[0], given), render(documents[0]), option.name);
    }
    const [value, message] = otherType[option.kind];
    assert.throws(() => render('x', { [option.name]: value }),
      (e) => e instanceof TypeError && e.message === `${option.name} ${message}`, option.name);
  }
});

test('an unknown option\'s message lists every option', () => {
  assert.throws(() => render('x', { hard_breaks: false }), (e) => e instanceof TypeError &&
    e.message === `unknown option "hard_breaks"; the options are ${options.map((o) => o.name).join(', ')}`);
});
