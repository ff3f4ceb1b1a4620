#!/usr/bin/env node
// Compiles the binding at install time, offline: one C++ compiler command
// against Node's own headers, node-addon-api (bundled in the package) and the
// quorbel_markdown library installed on this machine, found through
// pkg-config. Writes build/Release/quorbel_markdown.node. When a piece is
// missing it says which, and how to get it, in one line.
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const packageDir = path.resolve(__dirname, '..');
const outDir = path.join(packageDir, 'build', 'Release');
const output = path.join(outDir, 'quorbel_markdown.node');
// The oldest library with the options interface the binding uses.
const minimumLibrary = '2.0.0';

// The WebAssembly build packed beside the binding's source (see
// scripts/prepack.js), if the tarball carries it.
const fallback = path.join(packageDir, 'wasm', 'quorbel_markdown.wasm');

// Stops the install, in one line that says what is missing; or, when the
// tarball carries the WebAssembly build, says that the package runs on it.
function fail(message) {
  if (fs.existsSync(fallback)) {
    process.stderr.write(`quorbel-markdown: using the WebAssembly build (same interface, ` +
      `about half the speed, renderAsync on the calling thread): ${message}\n`);
    process.exit(0);
  }
  process.stderr.write(`quorbel-markdown: ${message}\n`);
  process.exit(1);
}

function run(command, args) {
  return spawnSync(command, args, { encoding: 'utf8' });
}

// Node's C headers: beside the running node (its release archives and
// packages put them in PREFIX/include/node), or where a distribution does.
function nodeIncludeDir() {
  const candidates = [
    process.env.QUORBEL_MARKDOWN_NODE_INCLUDE,
    path.resolve(path.dirname(process.execPath), '..', 'include', 'node'),
    '/usr/include/node',
    '/usr/local/include/node',
  ].filter(Boolean);
  const found = candidates.find((dir) => fs.existsSync(path.join(dir, 'node_api.h')));
  if (!found) {
    fail(`Node's C headers (node_api.h) are not in ${candidates.join(' or ')}: ` +
         'install the headers of the Node you run (Debian: libnode-dev; Node\'s ' +
         'own packages ship them), or set QUORBEL_MARKDOWN_NODE_INCLUDE to their directory');
  }
  return found;
}

function addonApiIncludeDir() {
  try {
    const dir = require('node-addon-api').include_dir;
    if (fs.existsSync(path.join(dir, 'napi.h'))) return dir;
  } catch (e) {
    // reported below
  }
  fail('node-addon-api (napi.h) is missing: it ships inside this package; ' +
       'reinstall quorbel-markdown from its tarball');
}

function splitFlags(text) {
  return text.trim().split(/\s+/).filter(Boolean);
}

// The installed library: its compiler and linker flags, and the directory
// the shared library is in, which the binding remembers (an rpath) unless
// the loader looks there anyway.
function library() {
  const probe = run('pkg-config', ['--version']);
  if (probe.error) {
    fail('pkg-config is not installed (Debian: apt-get install pkg-config); ' +
         'it finds the quorbel_markdown library this package builds against');
  }
  const found = run('pkg-config', ['--modversion', 'quorbel_markdown']);
  if (found.status !== 0) {
    fail('the quorbel_markdown library is not installed where pkg-config looks ' +
         '(no quorbel_markdown.pc): install it with `cmake --install BUILD_DIR` from ' +
         'its sources, or set PKG_CONFIG_PATH to the directory holding ' +
         'quorbel_markdown.pc (PREFIX/lib/pkgconfig)');
  }
  const version = found.stdout.trim();
  if (run('pkg-config', ['--atleast-version', minimumLibrary, 'quorbel_markdown']).status !== 0) {
    fail(`the quorbel_markdown library found is version ${version}; this package ` +
         `needs ${minimumLibrary} or later (its site options)`);
  }
  const flags = run('pkg-config', ['--cflags', '--libs', 'quorbel_markdown']);
  const rawLibdir = run('pkg-config', ['--variable=libdir', 'quorbel_markdown']).stdout.trim();
  const libdir = rawLibdir && path.resolve(rawLibdir);
  if (flags.status !== 0) fail(`pkg-config could not give the library's flags: ${flags.stderr.trim()}`);
  const systemDirs = ['/lib', '/usr/lib', '/lib64', '/usr/lib64'];
  const rpath = libdir && !systemDirs.some((d) => libdir === d || libdir.startsWith(`${d}/`))
    ? [`-Wl,-rpath,${libdir}`] : [];
  return { version, flags: splitFlags(flags.stdout), rpath };
}

function compiler() {
  const cxx = splitFlags(process.env.CXX || 'c++');
  const probe = run(cxx[0], ['--version']);
  if (probe.error) {
    fail(`no C++ compiler: ${cxx[0]} is not found (Debian: apt-get install g++), or set CXX`);
  }
  return cxx;
}

function main() {
  const cxx = compiler();
  const nodeInclude = nodeIncludeDir();
  const napiInclude = addonApiIncludeDir();
  const lib = library();
  fs.mkdirSync(outDir, { recursive: true });
  const temporary = `${output}.${process.pid}.tmp`;
  const args = [
    ...cxx.slice(1),
    '-std=c++20', '-O2', '-fPIC', '-shared', '-fvisibility=hidden',
    '-Wall', '-Wextra',
    // Node-API 8 is in every Node from 16 on; the binding needs no more.
    '-DNAPI_VERSION=8', '-DNAPI_CPP_EXCEPTIONS', '-DNODE_ADDON_API_DISABLE_DEPRECATED',
    `-I${nodeInclude}`, `-I${napiInclude}`,
    path.join(packageDir, 'src', 'binding.cpp'),
    path.join(packageDir, 'src', 'string_conversion.cpp'),
    '-o', temporary,
    ...lib.flags, ...lib.rpath,
  ];
  process.stderr.write(`quorbel-markdown: compiling the binding against quorbel_markdown ${lib.version}\n`);
  const compiled = spawnSync(cxx[0], args, { stdio: 'inherit' });
  if (compiled.status !== 0) {
    fs.rmSync(temporary, { force: true });
    fail(`compiling the binding failed (${cxx[0]} ${args.join(' ')})`);
  }
  fs.renameSync(temporary, output);
}

main();
