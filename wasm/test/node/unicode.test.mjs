// The module answers a code point's category and lower case from compact
// tables made by utf8proc when the module is built, instead of utf8proc's
// full tables: the two agree at every code point and outside the range.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { unicodeCheckModule } from './helpers.mjs';

test('the compact Unicode tables give utf8proc\'s category and lower case at every code point', () => {
  const { exports } = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(unicodeCheckModule)), {});
  exports._initialize?.();
  const compared = exports.malloc(4);
  const first = exports.qm_unicode_first_difference(compared);
  assert.equal(first, -1n, `they differ at U+${first.toString(16)}`);
  assert.equal(new DataView(exports.memory.buffer).getInt32(compared, true), 0x110000 + 4);
});
