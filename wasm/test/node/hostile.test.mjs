// The hostile documents (long lines, deep nesting, many openers, every byte
// value, a 10 MB line and a 20 MB document) give the program's bytes, with
// and without the options that grow output most; memory grows as they need.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { wasm, jsOptions, programBytes, hostileDocuments } from './helpers.mjs';

await wasm.init();

test('hostile documents: the program\'s bytes, and render_with\'s under the growing options', () => {
  const { documents, options } = hostileDocuments();
  assert.ok(documents.length > 0);
  const growing = jsOptions(options);
  for (const { name, path } of documents) {
    const bytes = fs.readFileSync(path);
    const plain = Buffer.from(wasm.render(bytes));
    assert.ok(plain.equals(programBytes(bytes)), `${name}: ${bytes.length} bytes in, ${plain.length} out`);
    const grown = Buffer.from(wasm.render(bytes, growing));
    assert.ok(grown.equals(programBytes(bytes, options)), `${name} with options: ${grown.length} bytes out`);
  }
});
