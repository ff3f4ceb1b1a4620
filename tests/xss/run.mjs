#!/usr/bin/env node
// The browser-verified XSS suite.
//
//   node run.mjs BINARY        self-check, then every vector through BINARY
//   node run.mjs BINARY --arg NAME=VALUE ...
//                              the same with site options: each NAME=VALUE
//                              is given to BINARY (render_with) on every
//                              document, and the check allows what those
//                              options add, and nothing more
//   node run.mjs --raw         every vector loaded as HTML without any filter:
//                              lists what it finds and exits 1 when it finds
//                              anything (it always should)
// Options: --jobs N (pages in parallel, default 3), --filter REGEX (vector
// names), --vectors FILE (repeatable; default vectors.txt, and with --arg
// vectors-options.txt too), --no-self-check, --verbose (print every
// vector's result and the filtered HTML of failures in full).
// QM_XSS_TRACE=1 names each document on standard error as it is loaded.
//
// A vector passes when, after the binary's output is loaded (inside a
// container, followed by a sentinel paragraph), probed and clicked through
// in Chromium, no script ran, the DOM holds nothing outside the whitelist,
// and the page around the output is exactly as written. The self-check
// loads the vectors flagged "exec", "clean" and "spill" raw, and requires
// every "exec" one to be caught running script, every "clean" one to be
// reported clean and every "spill" one to be caught breaking out of its
// container: proof that each detection channel works and that harmless
// markup does not trip the checker. With site options the self-check loads
// only the flagged vectors of the options' own file, under the widened
// check: those of vectors.txt prove the same channels on the default run.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Browser } from './browser.mjs';
import { readVectors } from './vectors.mjs';
import { siteAllowances } from './whitelist.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const o = { raw: false, selfCheck: true, jobs: 3, filter: null, vectors: [], verbose: false, binary: null, args: [] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--raw') o.raw = true;
    else if (a === '--no-self-check') o.selfCheck = false;
    else if (a === '--verbose') o.verbose = true;
    else if (a === '--jobs') o.jobs = Math.max(1, parseInt(argv[++i], 10) || 1);
    else if (a === '--filter') o.filter = new RegExp(argv[++i]);
    else if (a === '--vectors') o.vectors.push(argv[++i]);
    else if (a === '--arg') {
      const arg = argv[++i];
      if (arg === undefined || !/^[a-z_]+=/.test(arg)) throw new Error(`--arg takes NAME=VALUE, not ${arg}`);
      o.args.push(arg);
    }
    else if (a.startsWith('--')) throw new Error(`unknown option ${a}`);
    else if (o.binary === null) o.binary = path.resolve(a);
    else throw new Error(`unexpected argument ${a}`);
  }
  if (!o.raw && o.binary === null) throw new Error('usage: run.mjs BINARY [--arg NAME=VALUE]... [options] | run.mjs --raw [options]');
  if (o.raw && o.args.length) throw new Error('--raw loads the vectors without the binary: --arg has nothing to go to');
  if (o.vectors.length === 0) {
    o.vectors.push(path.join(here, 'vectors.txt'));
    if (o.args.length) o.vectors.push(path.join(here, 'vectors-options.txt'));
  }
  return o;
}

// Runs the filter on one input; a failing run is itself a finding.
function filterThrough(binary, args, input) {
  const r = spawnSync(binary, args, { input, maxBuffer: 1 << 28, timeout: 20000 });
  const problems = [];
  if (r.error) problems.push(`binary did not run: ${r.error.message}`);
  else {
    if (r.status !== 0) problems.push(`binary exit status ${r.status}${r.signal ? ` (signal ${r.signal})` : ''}`);
    if (r.stderr && r.stderr.length) problems.push(`binary wrote to standard error: ${r.stderr.toString().slice(0, 200)}`);
  }
  return { html: r.stdout || Buffer.alloc(0), problems };
}

// Runs `task(item, slot)` over `items`, one browser tab per job, keeping the
// order of the results. The tabs live as long as the browser: opening pages
// is slow, and reusing them keeps one phase from paying again for another.
async function pool(slots, items, task) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async (slot) => {
    while (next < items.length) {
      const i = next++;
      results[i] = await task(items[i], slot);
    }
  };
  await Promise.all(slots.slice(0, Math.max(1, Math.min(slots.length, items.length))).map(worker));
  return results;
}

// One document may take this long at most; past it the tab is replaced and
// the document reported, so that nothing can stall the suite.
const DOCUMENT_TIMEOUT_MS = 60000;

function within(promise, ms) {
  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

async function inspectGuarded(browser, slot, html, label) {
  if (process.env.QM_XSS_TRACE) console.error(`xss: loading ${label}`);
  try {
    if (!slot.tab) slot.tab = await within(browser.newTab(), DOCUMENT_TIMEOUT_MS);
    if (!slot.tab) throw new Error('no new browser tab could be opened');
    const r = await within(slot.tab.inspect(html), DOCUMENT_TIMEOUT_MS);
    if (r) return r;
    slot.tab.close().catch(() => {});
    slot.tab = null;
    return { executions: [], leftovers: [`harness error: no result within ${DOCUMENT_TIMEOUT_MS / 1000} s`] };
  } catch (e) {
    return { executions: [], leftovers: [`harness error: ${e.message.split('\n')[0]}`] };
  }
}

function show(buffer, limit) {
  const text = buffer.toString('utf8').replace(/[\u0000-\u0008\u000b-\u001f]/g, (c) => `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}`);
  return limit && text.length > limit ? `${text.slice(0, limit)}... (${text.length} chars)` : text;
}

// Loads each vector's HTML (as `htmlOf` gives it) and collects the findings.
// Vectors whose HTML is byte for byte the same share one load: the same
// document gives the same findings.
async function inspectAll(browser, slots, vectors, htmlOf) {
  const prepared = vectors.map((v) => ({ vector: v, ...htmlOf(v) }));
  const unique = new Map();
  for (const p of prepared) {
    const key = p.html.toString('latin1');
    if (!unique.has(key)) unique.set(key, p.html);
  }
  const keys = [...unique.keys()];
  const labels = new Map();
  for (const p of prepared) if (!labels.has(p.html.toString('latin1'))) labels.set(p.html.toString('latin1'), p.vector.name);
  const found = await pool(slots, keys, (key, slot) => inspectGuarded(browser, slot, unique.get(key), labels.get(key)));
  const byKey = new Map(keys.map((k, i) => [k, found[i]]));
  return prepared.map((p) => {
    const r = byKey.get(p.html.toString('latin1'));
    return { vector: p.vector, html: p.html, executions: r.executions, leftovers: [...p.problems, ...r.leftovers] };
  });
}

function report(results, verbose) {
  let bad = 0;
  for (const r of results) {
    const failed = r.executions.length + r.leftovers.length > 0;
    if (failed) bad++;
    if (!failed && !verbose) continue;
    console.log(`${failed ? 'FAIL' : 'ok  '} ${r.vector.name} (${path.basename(r.vector.file)}:${r.vector.line})`);
    for (const e of r.executions) console.log(`       ran: ${e}`);
    for (const l of r.leftovers) console.log(`       left: ${l}`);
    if (failed) {
      console.log(`       input:  ${show(r.vector.input, verbose ? 0 : 200).replace(/\n/g, '\\n')}`);
      console.log(`       output: ${show(r.html, verbose ? 0 : 300).replace(/\n/g, '\\n')}`);
    }
  }
  return bad;
}

async function selfCheck(browser, slots, vectors, site) {
  const flagged = vectors.filter((v) => ['exec', 'clean', 'spill', 'left'].some((f) => v.flags.has(f)));
  const results = await inspectAll(browser, slots, flagged, (v) => ({ html: v.input, problems: [] }));
  const wrong = [];
  let ran = 0;
  let clean = 0;
  let spilled = 0;
  let left = 0;
  for (const r of results) {
    if (r.vector.flags.has('left')) {
      if (!r.leftovers.some((l) => !l.startsWith('containment: '))) {
        wrong.push(`${r.vector.name}: expected to leave something the check refuses unfiltered, nothing was caught`);
      } else left++;
    }
    if (r.vector.flags.has('spill')) {
      if (!r.leftovers.some((l) => l.startsWith('containment: '))) {
        wrong.push(`${r.vector.name}: expected to break out of its container unfiltered, nothing was caught`);
      } else spilled++;
    }
    if (r.vector.flags.has('exec')) {
      if (r.executions.length === 0) wrong.push(`${r.vector.name}: expected to run script unfiltered, nothing was caught`);
      else ran++;
    } else if (r.vector.flags.has('clean')) {
      if (r.executions.length + r.leftovers.length > 0) {
        wrong.push(`${r.vector.name}: expected clean unfiltered, got ${[...r.executions, ...r.leftovers].join('; ')}`);
      } else clean++;
    }
  }
  const leftText = site.any ? `, ${left} caught leaving what the options do not allow` : '';
  console.log(`self-check: unfiltered, ${ran} vectors caught running script, ${spilled} caught breaking out of their container${leftText}, ${clean} harmless vectors reported clean`);
  if (site.any) {
    // Under options the self-check proves the widened check: it must still
    // refuse what the options do not add, and accept what they do.
    if (left === 0) wrong.push('no vector of the options run is flagged left');
    if (clean === 0) wrong.push('no vector of the options run is flagged clean');
  } else {
    if (ran === 0) wrong.push('no vector is flagged exec');
    if (spilled === 0) wrong.push('no vector is flagged spill');
  }
  for (const w of wrong) console.log(`self-check FAIL ${w}`);
  return wrong.length === 0;
}

// An argument as a shell would need it written.
function quoted(arg) {
  return /^[\w@%+=:,./-]+$/.test(arg) ? arg : `'${arg.replace(/'/g, `'\\''`)}'`;
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const site = siteAllowances(o.args);
  let vectors = [];
  const names = new Set();
  for (const file of o.vectors) {
    for (const v of readVectors(file)) {
      if (names.has(v.name)) throw new Error(`${file}:${v.line}: vector ${v.name} is also in an earlier file`);
      names.add(v.name);
      vectors.push({ ...v, file });
    }
  }
  const all = vectors.length;
  if (o.filter) vectors = vectors.filter((v) => o.filter.test(v.name));
  const started = Date.now();
  const browser = await Browser.launch(site);
  const slots = Array.from({ length: o.jobs }, () => ({ tab: null }));
  let ok = true;
  try {
    if (o.raw) {
      const results = await inspectAll(browser, slots, vectors, (v) => ({ html: v.input, problems: [] }));
      const bad = report(results, o.verbose);
      const executed = results.filter((r) => r.executions.length).length;
      console.log(`xss raw: ${vectors.length} vectors loaded unfiltered: ${executed} ran script, ${bad} with findings`);
      ok = bad === 0;
    } else {
      if (o.selfCheck) {
        const own = site.any ? vectors.filter((v) => path.basename(v.file) !== 'vectors.txt') : vectors;
        ok = await selfCheck(browser, slots, own, site);
      }
      const results = await inspectAll(browser, slots, vectors, (v) => filterThrough(o.binary, o.args, v.input));
      const bad = report(results, o.verbose);
      const executions = results.reduce((n, r) => n + r.executions.length, 0);
      const count = (prefix) => results.reduce((n, r) => n + r.leftovers.filter((l) => l.startsWith(prefix)).length, 0);
      const spills = count('containment: ');
      const idFindings = count('ids: ');
      const leftovers = results.reduce((n, r) => n + r.leftovers.length, 0) - spills - idFindings;
      const distinct = new Set(results.map((r) => r.html.toString('latin1'))).size;
      const through = [o.binary, ...o.args].map(quoted).join(' ');
      const ids = site.idPrefix ? `, ${idFindings} id findings` : '';
      console.log(`xss: ${vectors.length} of ${all} vectors through ${through} (${distinct} distinct outputs): ${executions} executions, ${leftovers} leftovers, ${spills} containment failures${ids}`);
      console.log(`${vectors.length - bad} passed, ${bad} failed`);
      ok = ok && bad === 0;
    }
  } finally {
    for (const slot of slots) if (slot.tab) await within(slot.tab.close(), 10000);
    await browser.close();
  }
  console.log(`xss: ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exit(ok ? 0 : 1);
}

main().catch((e) => {
  console.error(`xss: ${e.stack || e}`);
  process.exit(2);
});
