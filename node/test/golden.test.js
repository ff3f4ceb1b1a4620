'use strict';
// The package gives the program's bytes: on the golden documents, the golden
// option cases and the hostile documents; through render and renderAsync;
// for a string and for bytes.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const {
  quorbel, jsOptions, programBytes, goldenDocuments, goldenOptionCases, hostileDocuments,
} = require('./helpers');

const { render, renderAsync } = quorbel;

// Every way of calling the package on `bytes`, each checked against `expected`.
async function checkAllWays(name, bytes, expected, options) {
  assert.deepEqual(render(bytes, options), expected, `${name}: render(Buffer)`);
  assert.deepEqual(await renderAsync(bytes, options), expected, `${name}: renderAsync(Buffer)`);
  // A string stands for its UTF-8 form, so only documents that are UTF-8
  // can go in as one.
  const text = bytes.toString('utf8');
  if (Buffer.from(text, 'utf8').equals(bytes)) {
    const expectedText = expected.toString('utf8');
    assert.equal(render(text, options), expectedText, `${name}: render(string)`);
    assert.equal(await renderAsync(text, options), expectedText, `${name}: renderAsync(string)`);
  }
}

test('golden documents: the program\'s bytes', async () => {
  const documents = goldenDocuments();
  assert.ok(documents.length > 0);
  for (const { name, bytes } of documents) {
    await checkAllWays(name, bytes, programBytes(bytes));
  }
});

test('golden option cases: their expected bytes, options as strings and as arrays', async () => {
  const cases = goldenOptionCases();
  assert.ok(cases.length > 0);
  for (const { name, markdown, lines, expected } of cases) {
    const options = jsOptions(lines);
    await checkAllWays(name, markdown, expected, options);
    // Token lists given as arrays mean the same as the space-separated form.
    const asArrays = { ...options };
    for (const key of ['linkRel', 'urlSchemes']) {
      if (typeof asArrays[key] === 'string') asArrays[key] = asArrays[key].split(' ').filter(Boolean);
    }
    assert.deepEqual(render(markdown, asArrays), expected, `${name}: token lists as arrays`);
  }
});

// Large documents with large outputs: bytes in and out, each way once.
test('hostile documents: the program\'s bytes, with and without the options that grow output', async () => {
  const { documents, options } = hostileDocuments();
  assert.ok(documents.length > 0);
  const growing = jsOptions(options);
  for (const { name, bytes } of documents) {
    const plain = programBytes(bytes);
    assert.ok(render(bytes).equals(plain), `${name}: render`);
    const withOptions = programBytes(bytes, options);
    assert.ok((await renderAsync(bytes, growing)).equals(withOptions), `${name}: renderAsync with options`);
  }
});
