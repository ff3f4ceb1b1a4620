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
