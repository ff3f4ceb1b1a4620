// The package in headless Chromium, on a page's main thread and in a module
// Worker, gives the library's bytes on the golden documents and option
// cases, and the Node.js package's refusal of the image proxy's key.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  packageDir, jsOptions, programBytes, goldenDocuments, goldenOptionCases, asText,
} from '../node/helpers.mjs';
import { launch } from './chromium.mjs';
import { serve } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
let server;
let browser;
let page;
const problems = [];

before(async () => {
  server = await serve({ '/pkg/': packageDir, '/test/': path.join(here, 'pages') });
  browser = await launch();
  page = await browser.context.newPage();
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(`console: ${m.text()}`);
  });
  page.on('response', (r) => {
    if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) problems.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  await page.goto(`${server.url}/test/page.html`);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The cases, each with the bytes or the error it must give.
function cases() {
  const all = [];
  const add = (name, bytes, options, expected) => {
    const text = asText(bytes);
    all.push(text === null
      ? { name, bytes: Array.from(bytes), options, expected: { out: Array.from(expected) } }
      : { name, text, options, expected: { out: expected.toString('utf8') } });
  };
  for (const { name, bytes, expected } of goldenDocuments()) add(name, bytes, undefined, expected);
  for (const { name, markdown, lines, expected } of goldenOptionCases()) {
    if (lines.some((l) => l.startsWith('image_proxy'))) {
      all.push({
        name, text: markdown.toString('utf8'), options: jsOptions(lines),
        expected: { error: 'RangeError: imageProxyKey: proxied images are rendered on the server: ' +
          'a key in a page is public, so the preview shows images at their own address' },
      });
      const kept = lines.filter((l) => !l.startsWith('image_proxy'));
      add(`${name} without the proxy`, markdown, jsOptions(kept), programBytes(markdown, kept));
    } else {
      add(name, markdown, jsOptions(lines), expected);
    }
  }
  all.push({ name: 'lone surrogates', text: 'a\uD800 *b\uDFFF*', expected: {
    out: programBytes(Buffer.from('a\uD800 *b\uDFFF*', 'utf8')).toString('utf8') } });
  return all;
}

function check(where, results, all) {
  assert.equal(results.length, all.length);
  all.forEach((c, i) => assert.deepEqual(results[i], c.expected, `${where}: ${c.name}`));
}

test('on the page\'s main thread (init from the default place): the library\'s bytes', async () => {
  const all = cases();
  assert.ok(all.length > 50);
  const input = all.map(({ text, bytes, options }) => ({ text, bytes, options }));
  check('page', await page.evaluate((c) => window.renderInPage(c), input), all);
  assert.deepEqual(problems, []);
});

test('in a module Worker (initSync from fetched bytes): the library\'s bytes', async () => {
  const all = cases();
  const input = all.map(({ text, bytes, options }) => ({ text, bytes, options }));
  check('worker', await page.evaluate((c) => window.renderInWorker(c), input), all);
  assert.deepEqual(problems, []);
});
