'use strict';
// quorbel-markdown: Markdown written by a site's users to a sanitized HTML
// fragment, by the native quorbel_markdown library (or, where it could not
// be built at install, the same library compiled to WebAssembly: see
// fallback.js). See index.d.ts.
const fs = require('node:fs');
const path = require('node:path');

const bindingPath = path.join(__dirname, 'build', 'Release', 'quorbel_markdown.node');

function load() {
  try {
    return require(bindingPath);
  } catch (e) {
    if (e.code === 'MODULE_NOT_FOUND' && fs.existsSync(path.join(__dirname, 'wasm', 'quorbel_markdown.wasm'))) {
      return require('./fallback.js');
    }
    if (e.code === 'MODULE_NOT_FOUND') {
      throw new Error('quorbel-markdown: the compiled binding is missing ' +
        `(${bindingPath}); \`npm rebuild quorbel-markdown\` builds it and says what is missing`);
    }
    if (/libquorbel_markdown\.so/.test(e.message)) {
      e.message = `quorbel-markdown: the quorbel_markdown shared library cannot be loaded (${e.message}); ` +
        'it was found at install time: reinstall it there, or run ldconfig after installing it into a system prefix';
    }
    throw e;
  }
}

const binding = load();

module.exports = {
  render: binding.render,
  renderAsync: binding.renderAsync,
  options: binding.options,
  version: binding.version,
};
