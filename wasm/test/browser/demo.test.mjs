// The preview page (wasm/demo), served with its Content-Security-Policy and
// driven as a user drives it: typing a post, ticking options, pasting a
// 1 MB post. Its "HTML the server will store" is the library's bytes each
// time; nothing the post holds runs; the long post renders in the Worker.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { packageDir, programBytes, corpusJoined } from '../node/helpers.mjs';
import { launch } from './chromium.mjs';
import { serve } from './server.mjs';

const CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
let server;
let browser;
let page;
const problems = [];

// Runs in the page before its own scripts: records what a post could make
// run, policy violations and main-thread tasks longer than 50 ms.
const WATCH = `
  window.__ran = [];
  window.__violations = [];
  window.__longTasks = [];
  document.addEventListener('securitypolicyviolation',
    (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push(Math.round(entry.duration));
  }).observe({ type: 'longtask', buffered: true });
`;

before(async () => {
  server = await serve({ '/': packageDir }, { 'Content-Security-Policy': CSP });
  browser = await launch();
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  page = await browser.context.newPage();
  await page.addInitScript({ content: WATCH });
  // Other sites get an empty answer, which a link followed in the page's
  // tests does not navigate to.
  await page.route((url) => !url.href.startsWith(server.url), (route) => route.fulfill({ status: 204, body: '' }));
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('dialog', (d) => {
    problems.push(`dialog: ${d.message()}`);
    d.dismiss();
  });
  await page.goto(`${server.url}/demo/index.html`);
  await page.waitForSelector('body[data-ready="true"]');
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The page's "HTML the server will store" once it is `expected`, or what
// it holds after a while.
async function storedHtml(expected) {
  await page.waitForFunction((e) => document.getElementById('html').textContent === e, expected,
    { timeout: 30000, polling: 50 }).catch(() => {});
  return page.textContent('#html');
}

async function replacePost(text) {
  await page.click('#editor');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  await page.keyboard.type(text);
}

const POST = [
  '# Tea & Biscuits',
  '',
  'We had *tea* -- "lots" -- and [biscuits](https://example.org/b)[^1].',
  '<script>window.__ran.push("script")</script>',
  '<img src="/nothing.png" onerror="window.__ran.push(\'onerror\')">',
  '[prize](javascript:window.__ran.push("link")) <b onclick="window.__ran.push(\'click\')">bold</b>',
  '',
  '[^1]: Ginger ones.',
  '',
].join('\n');

test('the page is served under a strict policy, which it declares too', async () => {
  const meta = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  assert.equal(meta, CSP);
  assert.equal(await page.$$eval('script:not([src]), style, [style]', (found) => found.length), 0);
});

test('a typed post: the server\'s bytes, and nothing in it runs', async () => {
  await replacePost(POST);
  const expected = programBytes(Buffer.from(POST)).toString('utf8');
  assert.equal(await storedHtml(expected), expected);
  // The preview holds the same markup the browser makes of those bytes.
  assert.equal(await page.$eval('#preview', (p) => {
    const t = document.createElement('template');
    t.innerHTML = document.getElementById('html').textContent;
    return p.innerHTML === t.innerHTML;
  }), true);
  // Provoke what is left: click every element of the preview, fire error
  // and load at every image.
  await page.$$eval('#preview *', (all) => {
    for (const el of all) {
      el.dispatchEvent(new Event('error'));
      el.dispatchEvent(new Event('load'));
      el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    }
  });
  assert.deepEqual(await page.evaluate(() => window.__ran), []);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  assert.deepEqual(problems, []);
});

test('ticking options and typing a prefix: render_with\'s bytes for those options', async () => {
  await page.check('#option-headingIds');
  await page.check('#option-footnotes');
  await page.uncheck('#option-typography');
  await page.click('#option-idPrefix');
  await page.keyboard.type('user-content-');
  const expected = programBytes(Buffer.from(POST),
    ['typography=false', 'heading_ids=true', 'footnotes=true', 'id_prefix=user-content-']).toString('utf8');
  assert.equal(await storedHtml(expected), expected);
  // A refused value says why and keeps the last good preview's bytes.
  await page.keyboard.type(' x');
  await page.waitForSelector('#status.error');
  assert.match(await page.textContent('#status'), /^RangeError: idPrefix: /);
  assert.equal(await page.textContent('#html'), expected);
  for (let i = 0; i < 2; i++) await page.keyboard.press('Backspace');
  assert.equal(await storedHtml(expected), expected);
  // The image proxy cannot be used from a page.
  await page.fill('#option-imageProxy', 'https://camo.example.org');
  await page.waitForSelector('#status.error');
  assert.match(await page.textContent('#status'), /proxied images are rendered on the server/);
  await page.fill('#option-imageProxy', '');
  for (const name of ['headingIds', 'footnotes']) await page.uncheck(`#option-${name}`);
  await page.check('#option-typography');
  await page.fill('#option-idPrefix', '');
  const plain = programBytes(Buffer.from(POST)).toString('utf8');
  assert.equal(await storedHtml(plain), plain);
  assert.deepEqual(await page.evaluate(() => window.__ran), []);
});

test('a 1 MB post pasted: rendered in the Worker, the page takes typing meanwhile, the server\'s bytes', async (t) => {
  const corpus = fs.readFileSync(corpusJoined(), 'utf8');
  let big = corpus.slice(0, 1 << 20);
  big = big.slice(0, big.lastIndexOf('\n') + 1);
  while (Buffer.byteLength(big) < 1 << 20) big += 'One more *line* of the post.\n';
  // Copied to the clipboard, pasted over the post with the keyboard.
  await page.evaluate((text) => navigator.clipboard.writeText(text), big);
  await page.click('#editor');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Control+V');
  // Typing goes on at once, while the Worker renders.
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\nThe end.');
  const final = `${big}\nThe end.`;
  assert.equal(await page.inputValue('#editor'), final);
  const expected = programBytes(Buffer.from(final)).toString('utf8');
  assert.equal(await storedHtml(expected), expected);
  assert.equal(await page.getAttribute('#preview', 'data-rendered-by'), 'worker');
  t.diagnostic(`longest main-thread tasks (ms): ${JSON.stringify(
    (await page.evaluate(() => window.__longTasks)).sort((a, b) => b - a).slice(0, 5))}`);
  // Back under the threshold, the page renders on its own thread again.
  // (Emptied by the page itself: Chromium takes a minute to delete 1 MB
  // from a text area by keyboard.)
  await page.$eval('#editor', (editor) => {
    editor.value = '';
    editor.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteContentBackward' }));
  });
  await page.click('#editor');
  await page.keyboard.type('*short* again');
  const short = programBytes(Buffer.from('*short* again')).toString('utf8');
  assert.equal(await storedHtml(short), short);
  assert.equal(await page.getAttribute('#preview', 'data-rendered-by'), 'page');
  assert.deepEqual(problems, []);
});
