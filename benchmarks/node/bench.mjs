// Posts per second on the real-document corpus, one document at a time: the
// Node.js package's render and renderAsync against the stacks Node sites
// run today, a Markdown library followed by an HTML sanitizer.
//
//   node benchmarks/node/bench.mjs [--package DIR] [--corpus DIR] [--seconds N]
//
// --package: the installed quorbel-markdown (default: the one node/test/run
//   installs, build/release/node/app/node_modules/quorbel-markdown)
// --corpus: a folder of *.md (default: build/corpus/docs, which
//   benchmarks/gather-corpus makes)
// --seconds: how long each contender runs at least, after a warm-up pass
//   (default 5)
import { performance } from 'node:perf_hooks';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import DOMPurify from 'dompurify';
import { JSDOM } from 'jsdom';
import MarkdownIt from 'markdown-it';
import { marked } from 'marked';
import sanitizeHtml from 'sanitize-html';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const { values: args } = parseArgs({
  options: {
    package: { type: 'string', default: path.join(root, 'build/release/node/app/node_modules/quorbel-markdown') },
    corpus: { type: 'string', default: path.join(root, 'build/corpus/docs') },
    seconds: { type: 'string', default: '5' },
  },
});

const quorbel = createRequire(import.meta.url)(path.resolve(args.package));
const files = fs.readdirSync(args.corpus).filter((f) => f.endsWith('.md')).sort();
if (files.length === 0) {
  console.error(`no *.md in ${args.corpus}: run benchmarks/gather-corpus, or give --corpus`);
  process.exit(2);
}
const docs = files.map((f) => fs.readFileSync(path.join(args.corpus, f), 'utf8'));
const bytes = docs.reduce((n, d) => n + Buffer.byteLength(d), 0);
const minSeconds = Number(args.seconds);

// The common configurations: markdown-it with raw HTML allowed, as sites that
// sanitize afterwards run it, then sanitize-html with its defaults and
// images; marked, then DOMPurify on a jsdom window made once.
const md = new MarkdownIt({ html: true, linkify: true, typographer: true });
const sanitizeOptions = {
  allowedTags: sanitizeHtml.defaults.allowedTags.concat(['img']),
  allowedAttributes: { ...sanitizeHtml.defaults.allowedAttributes, img: ['src', 'alt', 'title'] },
};
const purify = DOMPurify(new JSDOM('').window);

const contenders = [
  ['quorbel-markdown render', false, (d) => quorbel.render(d)],
  ['quorbel-markdown renderAsync, awaited one by one', true, (d) => quorbel.renderAsync(d)],
  ['markdown-it + sanitize-html', false, (d) => sanitizeHtml(md.render(d), sanitizeOptions)],
  ['marked + DOMPurify (jsdom)', false, (d) => purify.sanitize(marked.parse(d))],
];

async function pass(fn, isAsync) {
  let sink = 0;
  if (isAsync) {
    for (const d of docs) sink += (await fn(d)).length;
  } else {
    for (const d of docs) sink += fn(d).length;
  }
  return sink;
}

// renderAsync with as many posts in flight as the thread pool has threads:
// what a server handling several requests at once gets.
const poolSize = Number(process.env.UV_THREADPOOL_SIZE || 4);
async function poolPass() {
  let next = 0;
  let sink = 0;
  const lane = async () => {
    while (next < docs.length) sink += (await quorbel.renderAsync(docs[next++])).length;
  };
  await Promise.all(Array.from({ length: poolSize }, lane));
  return sink;
}
contenders.push([`quorbel-markdown renderAsync, ${poolSize} in flight`, true, null]);

console.log(`corpus: ${docs.length} documents, ${(bytes / 1e6).toFixed(1)} MB, ${args.corpus}`);
console.log(`node ${process.version}, quorbel_markdown ${quorbel.version}; wall-clock time, at least ${minSeconds} s each after a warm-up pass`);
const results = [];
for (const [name, isAsync, fn] of contenders) {
  const run = fn === null ? poolPass : () => pass(fn, isAsync);
  await run();
  let passes = 0;
  const start = performance.now();
  do {
    await run();
    passes++;
  } while (performance.now() - start < minSeconds * 1000);
  const seconds = (performance.now() - start) / 1000;
  const posts = (passes * docs.length) / seconds;
  results.push([name, posts, (passes * bytes) / seconds / 1e6]);
  console.log(`${name.padEnd(52)} ${posts.toFixed(0).padStart(8)} posts/s ${((passes * bytes) / seconds / 1e6).toFixed(1).padStart(7)} MB/s`);
}
const ours = results[0][1];
for (const [name, posts] of results.slice(2, 4)) {
  console.log(`render is ${(ours / posts).toFixed(1)} times as fast as ${name}`);
}
