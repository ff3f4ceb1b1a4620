#!/usr/bin/env node
// Run by `npm pack` before it packs: the tarball carries node-addon-api
// (bundleDependencies), whose headers the install step compiles against
// offline. Packed without them, the tarball would only fail later, at
// install; so packing stops here, in one line, when they are missing or are
// not the version the lock file pins.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const packageDir = path.resolve(__dirname, '..');
const addonDir = path.join(packageDir, 'node_modules', 'node-addon-api');
const wanted = require(path.join(packageDir, 'package.json')).dependencies['node-addon-api'];
const setUp = 'run ./scripts/setup node in the source tree (or npm ci --ignore-scripts here) first';

function refuse(message) {
  process.stderr.write(`quorbel-markdown: not packed: ${message}; ${setUp}\n`);
  process.exit(1);
}

if (!fs.existsSync(path.join(addonDir, 'napi.h'))) {
  refuse('node_modules/node-addon-api/napi.h is missing, and the tarball must carry it');
}
let found;
try {
  found = JSON.parse(fs.readFileSync(path.join(addonDir, 'package.json'), 'utf8')).version;
} catch (e) {
  refuse('node_modules/node-addon-api/package.json cannot be read');
}
if (found !== wanted) {
  refuse(`node_modules/node-addon-api is version ${found}, and package.json pins ${wanted}`);
}

// The WebAssembly build, which the install step falls back to where the
// native binding cannot be built: the browser package's module, and its
// loader in CommonJS form (wasm/index.cjs), made from ../wasm/index.js by
// turning its exports into module.exports. Packed when it has been built
// (scripts/build wasm); otherwise the tarball has no fallback, and says so.
const wasmSource = path.join(packageDir, '..', 'wasm');
const wasmOut = path.join(packageDir, 'wasm');
fs.rmSync(wasmOut, { recursive: true, force: true });
if (!fs.existsSync(path.join(wasmSource, 'quorbel_markdown.wasm'))) {
  process.stderr.write('quorbel-markdown: packed without the WebAssembly fallback ' +
    '(scripts/build wasm in the source tree builds it)\n');
} else {
  const names = [];
  let loader = fs.readFileSync(path.join(wasmSource, 'index.js'), 'utf8')
    .replace(/^export (async )?function (\w+)/gm, (_, isAsync, name) => {
      names.push(name);
      return `${isAsync || ''}function ${name}`;
    })
    .replace(/import\.meta\.url/g, "require('node:url').pathToFileURL(__filename).href");
  if (/^\s*(import|export)\b/m.test(loader) || !names.includes('initSync')) {
    refuse('../wasm/index.js has a form the CommonJS copy cannot be made from');
  }
  loader = `'use strict';\n// Made from the browser package's index.js by scripts/prepack.js.\n${loader}` +
    `\nmodule.exports = { ${names.join(', ')} };\n`;
  fs.mkdirSync(wasmOut);
  fs.writeFileSync(path.join(wasmOut, 'index.cjs'), loader);
  fs.copyFileSync(path.join(wasmSource, 'quorbel_markdown.wasm'), path.join(wasmOut, 'quorbel_markdown.wasm'));
}
