'use strict';
// The package's interface over the WebAssembly build of the library, for a
// machine where the native binding could not be built at install (no C++
// compiler, or the library not installed): the same functions, options,
// errors and bytes, about half as fast. renderAsync runs on the calling
// thread and settles its promise with the result.
const fs = require('node:fs');
const path = require('node:path');
const wasm = require('./wasm/index.cjs');

wasm.initSync(fs.readFileSync(path.join(__dirname, 'wasm', 'quorbel_markdown.wasm')));

// How a value shows in a message, as the native binding shows it.
function typeName(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  return typeof value;
}

function renderAs(name, input, options) {
  if (typeof input === 'string') return wasm.render(input, options);
  if (input instanceof Uint8Array) {
    const out = wasm.render(input, options);
    return Buffer.from(out.buffer, out.byteOffset, out.byteLength);
  }
  throw new TypeError(`${name}() takes a string, a Buffer or a Uint8Array, not ${typeName(input)}`);
}

function render(input, options) {
  return renderAs('render', input, options);
}

function renderAsync(input, options) {
  return new Promise((resolve) => resolve(renderAs('renderAsync', input, options)));
}

module.exports = {
  render,
  renderAsync,
  options: wasm.options(),
  version: wasm.version(),
};
