// The browser package's speed, posts one by one over the real-document
// corpus (build/corpus/docs, from benchmarks/gather-corpus):
//   in headless Chromium: the package, markdown-it with DOMPurify (the pair
//   sites use for a preview), and markdown-it alone, which does not sanitize;
//   in Node.js: the package against the native Node.js package (and
//   markdown-it alone, for scale).
// Usage: benchmarks/wasm/run [--passes N]   (see benchmarks/wasm/run)
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { contenders, measure } from './page/contenders.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const { launch } = await import(pathToFileURL(path.join(root, 'wasm/test/browser/chromium.mjs')).href);
const { serve } = await import(pathToFileURL(path.join(root, 'wasm/test/browser/server.mjs')).href);
const passes = Number(process.argv[process.argv.indexOf('--passes') + 1]) || 5;
const nativePackage = process.env.QM_NODE_PACKAGE;

const docsDir = path.join(root, 'build/corpus/docs');
const posts = fs.readdirSync(docsDir).filter((f) => f.endsWith('.md')).sort()
  .map((f) => fs.readFileSync(path.join(docsDir, f), 'utf8'));
const bytes = posts.reduce((n, p) => n + Buffer.byteLength(p), 0);
const work = path.join(root, 'build/wasm/benchmark');
fs.mkdirSync(work, { recursive: true });
fs.writeFileSync(path.join(work, 'corpus.json'), JSON.stringify(posts));

function report(where, results) {
  console.log(`\n${where}: ${posts.length} posts, ${(bytes / 1e6).toFixed(2)} MB, best of ${passes} passes`);
  const ours = results['quorbel-markdown-wasm'].ms;
  for (const [name, { ms }] of Object.entries(results)) {
    console.log(`  ${name.padEnd(26)} ${ms.toFixed(0).padStart(6)} ms  ${(posts.length / ms * 1000).toFixed(0).padStart(6)} posts/s  ` +
      `${(bytes / ms / 1000).toFixed(1).padStart(5)} MB/s  ${name === 'quorbel-markdown-wasm' ? '' : `package ${(ms / ours).toFixed(2)}x as fast`}`);
  }
}

// Headless Chromium.
const server = await serve({
  '/pkg/': path.join(root, 'wasm'),
  '/modules/': path.join(here, 'node_modules'),
  '/data/': work,
  '/': path.join(here, 'page'),
});
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/index.html`);
  report('Chromium', await page.evaluate((n) => window.runBenchmark(n), passes));
} finally {
  await browser.close();
  await server.close();
}

// Node.js.
const wasm = await import(pathToFileURL(path.join(root, 'wasm/index.js')).href);
await wasm.init();
const require = createRequire(import.meta.url);
const inNode = contenders({ render: wasm.render, markdownit: require('markdown-it') });
delete inNode['markdown-it + DOMPurify'];
if (nativePackage) inNode['native Node.js package'] = require(nativePackage).render;
const results = {};
for (const [name, fn] of Object.entries(inNode)) results[name] = measure(fn, posts, passes);
report('Node.js', results);
