'use strict';
// 100,000 calls of each function leave resident memory where it was: the
// outputs, inputs, options and workers of finished calls are all released.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const v8 = require('node:v8');
const vm = require('node:vm');
const { quorbel } = require('./helpers');

const { render, renderAsync } = quorbel;

v8.setFlagsFromString('--expose-gc');
const gc = vm.runInNewContext('gc');

const CALLS = 100_000;
// A leak of the output alone would be about CALLS * 300 bytes, 30 MB.
const ALLOWED_GROWTH = 12 << 20;

const documents = [
  '# Title\n\nA *post* with [a link](https://example.org) and ![an image](https://img.example/a.png).\n\n' +
    '```js\nx()\n```\n\n[^1]\n\n[^1]: a note\n',
  Buffer.from('* a list\n* of \xff bytes\n\n> quoted <b onclick=x>raw</b>\n', 'latin1'),
];
const optionSets = [
  undefined,
  { headingIds: true, idPrefix: 'user-content-', footnotes: true, linksNewTab: true },
  { imageProxy: 'https://img.example', imageProxyKey: 'k', codeLanguageClass: true },
];

function settle() {
  for (let i = 0; i < 3; i++) gc();
  return process.memoryUsage().rss;
}

async function growth(call) {
  // A first round brings the heap and the allocator to their working size.
  await call(CALLS / 10);
  const before = settle();
  await call(CALLS);
  return settle() - before;
}

test('render: resident memory stays flat over 100,000 calls', async (t) => {
  const grown = await growth(async (n) => {
    for (let i = 0; i < n; i++) {
      render(documents[i % 2], optionSets[i % 3]);
      if (i % 10_000 === 0) await new Promise(setImmediate);
    }
  });
  t.diagnostic(`resident memory grew by ${grown} bytes`);
  assert.ok(grown < ALLOWED_GROWTH, `resident memory grew by ${grown} bytes`);
});

test('renderAsync: resident memory stays flat over 100,000 calls, refusals among them', async (t) => {
  const grown = await growth(async (n) => {
    const batch = 64;
    for (let i = 0; i < n; i += batch) {
      const calls = [];
      for (let j = i; j < i + batch && j < n; j++) {
        calls.push(j % 1000 === 0
          ? renderAsync(documents[0], { idPrefix: 'bad prefix' }).catch(() => null)
          : renderAsync(documents[j % 2], optionSets[j % 3]));
      }
      await Promise.all(calls);
    }
  });
  t.diagnostic(`resident memory grew by ${grown} bytes`);
  assert.ok(grown < ALLOWED_GROWTH, `resident memory grew by ${grown} bytes`);
});
