// When memory cannot grow as far as a document needs, render throws an
// Error, never a cut result, and the module renders on afterwards. The
// module here is the package's, built with a 32 MiB memory limit.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { wasm, native, smallMemoryModule } from './helpers.mjs';

test('a document that does not fit: an Error; the module works on', () => {
  wasm.initSync(fs.readFileSync(smallMemoryModule));
  const fits = '* item *one*\n'.repeat(20_000);
  assert.equal(wasm.render(fits), native.render(fits));
  const big = 'lorem *ipsum* [dolor](http://x.org) '.repeat(1_000_000);  // 36 MB
  for (const input of [big, Buffer.from(big)]) {
    assert.throws(() => wasm.render(input),
      (e) => e.constructor === Error && /out of memory/.test(e.message));
  }
  // Within a render, the engine's own buffers outgrow the memory.
  const grows = '# a\n'.repeat(1_000_000);
  assert.throws(() => wasm.render(grows, { headingIds: true }), /out of memory/);
  assert.equal(wasm.render(fits), native.render(fits));
  assert.equal(wasm.render(fits, { headingIds: true }), native.render(fits, { headingIds: true }));
});
