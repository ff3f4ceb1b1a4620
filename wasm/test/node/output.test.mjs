// The package gives the library's bytes: on the golden documents and option
// cases, on strings with lone surrogates, and on every real document.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import {
  wasm, native, jsOptions, programBytes, goldenDocuments, goldenOptionCases,
  corpusDocuments, corpusJoined, asText,
} from './helpers.mjs';

await wasm.init();

// `bytes` as bytes and, when they are UTF-8, as a string: each way gives
// `expected`.
function checkBothWays(name, bytes, expected, options) {
  assert.deepEqual(Buffer.from(wasm.render(new Uint8Array(bytes), options)), expected,
    `${name}: render(bytes)`);
  const text = asText(bytes);
  if (text !== null) {
    assert.equal(wasm.render(text, options), expected.toString('utf8'), `${name}: render(string)`);
  }
}

test('golden documents: the program\'s bytes, as in tests/golden', () => {
  const documents = goldenDocuments();
  assert.ok(documents.length > 0);
  for (const { name, bytes, expected } of documents) checkBothWays(name, bytes, expected);
});

const usesProxy = (line) => line.startsWith('image_proxy');

test('golden option cases: their bytes; with the image proxy, a refusal, and the rest of the options give render_with\'s bytes', () => {
  const cases = goldenOptionCases();
  assert.ok(cases.length > 0);
  let withProxy = 0;
  for (const { name, markdown, lines, expected } of cases) {
    const options = jsOptions(lines);
    if (lines.some(usesProxy)) {
      withProxy++;
      assert.throws(() => wasm.render(markdown.toString('utf8'), options),
        { name: 'RangeError', message: /^imageProxyKey: proxied images are rendered on the server/ }, name);
      const kept = lines.filter((l) => !usesProxy(l));
      checkBothWays(`${name} without the proxy`, markdown, programBytes(markdown, kept), jsOptions(kept));
      continue;
    }
    checkBothWays(name, markdown, expected, options);
    // Token lists given as arrays mean the same as the space-separated form.
    const asArrays = { ...options };
    for (const key of ['linkRel', 'urlSchemes']) {
      if (typeof asArrays[key] === 'string') asArrays[key] = asArrays[key].split(' ').filter(Boolean);
    }
    checkBothWays(`${name}, token lists as arrays`, markdown, expected, asArrays);
  }
  assert.ok(withProxy > 0 && withProxy < cases.length);
});

test('strings that are not valid UTF-16 are converted as the Node.js package converts them', () => {
  const strings = [
    '\uD800', '\uDFFF', 'a\uD83Db', '*x\uDC00*', '\uDC00\uD800', '\uD83D\uDE00\uD83D',
    '[a\uD800](/x\uDC00 "t\uD800")', '<b title="\uDBFF">\uDFFF</b>', '# \uD800\n\n- \uDC00\n',
  ];
  for (const s of strings) {
    const expected = native.render(s);
    assert.equal(wasm.render(s), expected, JSON.stringify(s));
    assert.ok(expected.includes('\uFFFD'), JSON.stringify(s));
    // Both take the string as its UTF-8 form with U+FFFD for each lone
    // surrogate, which is what Buffer.from gives.
    assert.equal(wasm.render(s), programBytes(Buffer.from(s, 'utf8')).toString('utf8'));
  }
});

test('every document of the real-document corpus: the program\'s bytes', () => {
  const documents = corpusDocuments();
  assert.ok(documents.length > 0, 'the corpus is empty');
  for (const file of documents) {
    const bytes = fs.readFileSync(file);
    assert.deepEqual(Buffer.from(wasm.render(bytes)), native.render(bytes), file);
    const text = asText(bytes);
    if (text !== null) assert.equal(wasm.render(text), native.render(text), `${file} as a string`);
  }
  // And the documents joined, against the program itself.
  const joined = fs.readFileSync(corpusJoined());
  assert.ok(Buffer.from(wasm.render(joined)).equals(programBytes(joined)), 'the joined corpus');
});
