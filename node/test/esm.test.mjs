// The package by its name, from a project that installed it, through import
// and through require: the exports map leads both to the same binding.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';

// test/run installs the package into APP/node_modules/quorbel-markdown.
const app = path.resolve(process.env.QM_NODE_PACKAGE, '..', '..');

const script = `
  const esm = await import('quorbel-markdown');
  const { createRequire } = await import('node:module');
  const cjs = createRequire(process.cwd() + '/')('quorbel-markdown');
  console.log(JSON.stringify({
    same: esm.render === cjs.render && esm.renderAsync === cjs.renderAsync &&
      esm.options === cjs.options && esm.version === cjs.version,
    names: Object.keys(esm).sort(),
    sync: esm.render('*x*'),
    async: await esm.renderAsync('*x*'),
  }));
`;

test('import and require of quorbel-markdown give the same render, renderAsync, options and version', () => {
  const out = JSON.parse(execFileSync(process.execPath, ['--input-type=module', '-e', script],
    { cwd: app, encoding: 'utf8' }));
  assert.deepEqual(out, {
    same: true,
    names: ['options', 'render', 'renderAsync', 'version'],
    sync: '<p><em>x</em></p>\n',
    async: '<p><em>x</em></p>\n',
  });
});
