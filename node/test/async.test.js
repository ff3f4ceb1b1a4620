'use strict';
// renderAsync on the thread pool: many in flight at once, and the event
// loop free while a large document renders.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { quorbel } = require('./helpers');

const { render, renderAsync } = quorbel;

function post(i) {
  return `# Post ${i}\n\nSome *text* with [a link](https://example.org/${i}) and "quotes".\n\n` +
    `* item ${i}\n* item ${i + 1}\n\n\`\`\`js\nlet x = ${i};\n\`\`\`\n`.repeat(1 + (i % 5));
}

test('8 concurrent renderAsync calls each give their own document\'s render', async () => {
  const inputs = Array.from({ length: 8 }, (_, i) => (i % 2 ? Buffer.from(post(i)) : post(i)));
  const options = [undefined, { headingIds: true, idPrefix: 'u-' }];
  const results = await Promise.all(inputs.map((input, i) => renderAsync(input, options[i % 2])));
  results.forEach((out, i) => {
    assert.deepEqual(out, render(inputs[i], options[i % 2]), `call ${i}`);
  });
  // Distinct inputs give distinct outputs, so a mix-up would show.
  assert.equal(new Set(results.map(String)).size, 8);
});

test('many more calls than the pool has threads all settle, refusals among them', async () => {
  const calls = [];
  for (let i = 0; i < 200; i++) {
    calls.push(i % 50 === 7 ? renderAsync(post(i), { idPrefix: '!' }) : renderAsync(post(i)));
  }
  const settled = await Promise.allSettled(calls);
  settled.forEach((s, i) => {
    if (i % 50 === 7) {
      assert.equal(s.status, 'rejected');
      assert.ok(s.reason instanceof RangeError);
    } else {
      assert.equal(s.value, render(post(i)));
    }
  });
});

test('the event loop keeps turning while a 20 MB document renders', async () => {
  const unit = '## Section\n\nA paragraph with *emphasis*, `code` and [a link](https://example.org/x).\n\n' +
    '> a quote\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n';
  const input = unit.repeat(Math.ceil((20 << 20) / unit.length));
  assert.ok(input.length >= 20 << 20);
  let turns = 0;
  let settled = false;
  const pending = renderAsync(input).finally(() => { settled = true; });
  // A render on the JavaScript thread would let none of these run before
  // it settled.
  await new Promise((resolve) => {
    const spin = () => {
      if (settled) return resolve();
      turns++;
      setImmediate(spin);
    };
    setImmediate(spin);
  });
  const out = await pending;
  assert.ok(turns > 100, `the loop turned ${turns} times during the render`);
  assert.equal(out, render(input));
});

test('worker threads load the binding and render alongside the main thread', async () => {
  const { Worker } = require('node:worker_threads');
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const q = require(workerData.packageDir);
    Promise.all(workerData.inputs.map((s) => q.renderAsync(s, { headingIds: true })))
      .then((outs) => parentPort.postMessage(outs.map((o, i) => o === q.render(workerData.inputs[i], { headingIds: true }) ? o : null)));
  `;
  const inputs = Array.from({ length: 6 }, (_, i) => post(i));
  const runWorker = () => new Promise((resolve, reject) => {
    const worker = new Worker(source, { eval: true, workerData: { packageDir: require('./helpers').packageDir, inputs } });
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  const [a, b] = await Promise.all([runWorker(), runWorker()]);
  const expected = inputs.map((s) => render(s, { headingIds: true }));
  assert.deepEqual(a, expected);
  assert.deepEqual(b, expected);
});
