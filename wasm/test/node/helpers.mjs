// What the tests run against, set by wasm/test/run: the browser package
// (loaded once per test file, each file being a process of its own), the
// program, render_with and the Node.js package of a native build, and the
// golden, hostile and corpus documents.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through wasm/test/run BUILD_DIR`);
  return value;
}

export const packageDir = setting('QM_WASM_PACKAGE');
export const smallMemoryModule = setting('QM_WASM_SMALL_MEMORY');
export const unicodeCheckModule = setting('QM_WASM_UNICODE_CHECK');
const program = setting('QM_PROGRAM');
const renderWith = setting('QM_RENDER_WITH');
const goldenDir = setting('QM_GOLDEN_DIR');
const hostileDir = setting('QM_HOSTILE_DIR');
const corpusDir = setting('QM_CORPUS_DIR');

export const wasm = await import(pathToFileURL(path.join(packageDir, 'index.js')).href);
export const native = createRequire(import.meta.url)(setting('QM_NODE_PACKAGE'));

const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());

// NAME=VALUE lines (the C interface's text forms) as a JavaScript options
// object, booleans as booleans by the native package's catalogue.
export function jsOptions(lines) {
  const kinds = new Map(native.options.map((o) => [o.name, o.kind]));
  const options = {};
  for (const line of lines) {
    const eq = line.indexOf('=');
    const name = camel(line.slice(0, eq));
    const value = line.slice(eq + 1);
    options[name] = kinds.get(name) === 'boolean' ? value === 'true' : value;
  }
  return options;
}

// The program's bytes for `input` (bytes), through render_with when
// options in text form are given.
export function programBytes(input, optionLines = null) {
  const args = { input, maxBuffer: 1 << 30 };
  return optionLines === null
    ? execFileSync(program, [], args)
    : execFileSync(renderWith, optionLines, args);
}

export function goldenDocuments() {
  return fs.readdirSync(goldenDir).filter((f) => f.endsWith('.md')).sort().map((f) => ({
    name: f,
    bytes: fs.readFileSync(path.join(goldenDir, f)),
    expected: fs.readFileSync(path.join(goldenDir, `${f.slice(0, -3)}.final.html`)),
  }));
}

// Each golden option case: its Markdown, its options in text form and the
// expected bytes.
export function goldenOptionCases() {
  const dir = path.join(goldenDir, 'options');
  return fs.readdirSync(dir).filter((f) => f.endsWith('.md')).sort().map((f) => {
    const base = path.join(dir, f.slice(0, -3));
    return {
      name: f.slice(0, -3),
      markdown: fs.readFileSync(`${base}.md`),
      lines: fs.readFileSync(`${base}.options`, 'utf8').split('\n').filter(Boolean),
      expected: fs.readFileSync(`${base}.html`),
    };
  });
}

export function hostileDocuments() {
  const index = JSON.parse(fs.readFileSync(path.join(hostileDir, 'index.json'), 'utf8'));
  return {
    options: index.options,
    documents: index.documents.map(([file, name]) => ({
      name, path: path.join(hostileDir, file),
    })),
  };
}

export function corpusDocuments() {
  return fs.readdirSync(corpusDir).filter((f) => f.endsWith('.md')).sort()
    .map((f) => path.join(corpusDir, f));
}

export function corpusJoined() {
  return path.join(path.dirname(corpusDir), 'corpus.md');
}

// A string is the UTF-8 form of these bytes when it gives them back.
export function asText(bytes) {
  const text = Buffer.from(bytes).toString('utf8');
  return Buffer.from(text, 'utf8').equals(Buffer.from(bytes)) ? text : null;
}
