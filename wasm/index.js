// quorbel-markdown-wasm: the quorbel_markdown library compiled to
// WebAssembly, for a browser's preview of a post: the bytes the server's
// library gives, in a page, a Worker, Node.js or a bundle. See index.d.ts.
//
// The module (quorbel_markdown.wasm) holds the library and a few C
// functions over its memory (wasm/src/glue.cpp); this file loads it,
// converts JavaScript values to the options' text forms and the library's
// refusals to JavaScript errors, as the Node.js package's binding does. What
// options there are, their JavaScript names and their types come from the
// library's option catalogue once the module is loaded.

const PACKAGE = 'quorbel-markdown-wasm';

// The loaded module, or null before init.
let loaded = null;

const encoder = new TextEncoder();
// The output's bytes as they are: a leading byte order mark is kept, and
// invalid UTF-8 (never in the library's output) would become U+FFFD, as the
// Node.js package's strings do.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// What qmw_render returns (glue.cpp).
const DONE = 0;
const REFUSED = 1;
const OUT_OF_MEMORY = 2;

// The C interface's kinds (quorbel_markdown_option_kind), as the library
// names them.
const KIND_NAMES = ['boolean', 'text', 'tokens'];

// An option's name as a JavaScript property: the catalogue's name in lower
// camel case (link_rel: linkRel), as the Node.js package spells it.
function camelCase(name) {
  return name.replace(/_([a-z])/g, (_, c) => c.toUpperCase()).replace(/_/g, '');
}

// How a value shows in a message: its typeof, with null and arrays told
// apart. Never the value itself, which may be the proxy's key.
function typeName(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  return typeof value;
}

// What the module imports: the few system calls its C library names. It
// reads no files and no environment; what it writes (nothing, unless a C++
// runtime error message) is kept for the Error of a stopped render.
function imports(state) {
  const view = () => new DataView(state.memory.buffer);
  return {
    env: {
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      proc_exit(code) {
        throw new Error(`${PACKAGE}: the module stopped (exit status ${code})` +
          (state.message ? `: ${state.message.trim()}` : ''));
      },
      fd_write(fd, iovs, count, written) {
        const v = view();
        let total = 0;
        for (let i = 0; i < count; i++) {
          const base = v.getUint32(iovs + 8 * i, true);
          const length = v.getUint32(iovs + 8 * i + 4, true);
          state.message += decoder.decode(new Uint8Array(state.memory.buffer, base, length));
          total += length;
        }
        state.message = state.message.slice(-1000);
        v.setUint32(written, total, true);
        return 0;
      },
      fd_close() { return 8; },  // EBADF: there are no files
      fd_seek() { return 8; },
      environ_sizes_get(count, size) {
        const v = view();
        v.setUint32(count, 0, true);
        v.setUint32(size, 0, true);
        return 0;
      },
      environ_get() { return 0; },
    },
  };
}

// The C string at `address` in the module's memory.
function cString(memory, address) {
  const bytes = new Uint8Array(memory.buffer);
  let end = address >>> 0;
  while (bytes[end] !== 0) end++;
  return decoder.decode(bytes.subarray(address >>> 0, end));
}

// The option catalogue, as the Node.js package shows it.
function catalogue(exports, memory) {
  const count = exports.quorbel_markdown_option_count() >>> 0;
  const all = [];
  for (let i = 0; i < count; i++) {
    const at = exports.quorbel_markdown_option_at(i) >>> 0;
    const v = new DataView(memory.buffer);
    const field = (n) => v.getUint32(at + 4 * n, true);
    const kind = KIND_NAMES[field(1)];
    const text = cString(memory, field(2));
    all.push(Object.freeze({
      name: camelCase(cString(memory, field(0))),
      kind,
      default: kind === 'boolean' ? text === 'true' : text,
      secret: field(3) !== 0,
      summary: cString(memory, field(4)),
    }));
  }
  return Object.freeze(all);
}

// Makes a module instance ready to render.
function start(module, instance, state) {
  const exports = instance.exports;
  state.memory = exports.memory;
  exports._initialize();
  const options = catalogue(exports, exports.memory);
  return {
    module,
    exports,
    state,
    options,
    byName: new Map(options.map((o, i) => [o.name, i])),
    list: options.map((o) => o.name).join(', '),
    version: cString(exports.memory, exports.quorbel_markdown_version()),
  };
}

function instantiateSync(module) {
  const state = { memory: null, message: '' };
  const instance = new WebAssembly.Instance(module, imports(state));
  return start(module, instance, state);
}

function isBytes(value) {
  return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
}

/**
 * Loads the module synchronously from its bytes or a compiled
 * WebAssembly.Module: for a Worker or Node.js, where synchronous
 * compilation is allowed. Loading again replaces the module.
 */
export function initSync(source) {
  let module;
  if (source instanceof WebAssembly.Module) {
    module = source;
  } else if (isBytes(source)) {
    module = new WebAssembly.Module(source);
  } else {
    throw new TypeError(`${PACKAGE}: initSync() takes the module's bytes or a ` +
      `WebAssembly.Module, not ${typeName(source)}`);
  }
  loaded = instantiateSync(module);
}

// The module's bytes from a file: URL, under Node.js (whose fetch does not
// read files). The name is not a literal, so bundlers for the browser leave
// it alone.
async function readFileURL(url) {
  const fs = 'node:fs/promises';
  const { readFile } = await import(/* webpackIgnore: true */ fs);
  return readFile(url);
}

async function compile(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (isBytes(source)) return WebAssembly.compile(source);
  if (typeof Response === 'function' && source instanceof Response) {
    if (!source.ok) {
      throw new Error(`${PACKAGE}: fetching the module failed (HTTP ${source.status} for ${source.url})`);
    }
    const type = source.headers.get('Content-Type') || '';
    if (typeof WebAssembly.compileStreaming === 'function' &&
        type.split(';')[0].trim() === 'application/wasm') {
      return WebAssembly.compileStreaming(source);
    }
    return WebAssembly.compile(await source.arrayBuffer());
  }
  if (typeof source === 'string' || source instanceof URL) {
    const url = new URL(source, typeof location === 'object' ? location.href : undefined);
    if (url.protocol === 'file:') return WebAssembly.compile(await readFileURL(url));
    return compile(await fetch(url));
  }
  throw new TypeError(`${PACKAGE}: init() takes a URL, a Response, the module's ` +
    `bytes or a WebAssembly.Module, not ${typeName(source)}`);
}

/**
 * Loads the module: by default quorbel_markdown.wasm beside this file;
 * else from `source`, a URL, a Response (or a promise of one), bytes or a
 * WebAssembly.Module. Resolves once render() can be called.
 */
export async function init(source) {
  const given = await (source === undefined
    ? new URL('./quorbel_markdown.wasm', import.meta.url)
    : source);
  const module = await compile(given);
  const state = { memory: null, message: '' };
  const instance = await WebAssembly.instantiate(module, imports(state));
  loaded = start(module, instance, state);
}

function ready() {
  if (loaded === null) {
    throw new Error(`${PACKAGE}: the module is not loaded; call init() ` +
      '(or initSync() with its bytes) and wait for it before render()');
  }
  return loaded;
}

/** The version of the quorbel_markdown library inside, "MAJOR.MINOR.PATCH". */
export function version() {
  return ready().version;
}

/** Every option as the library's catalogue describes it, in its order. */
export function options() {
  return ready().options;
}

// The text form of one option's value; TypeError when the JavaScript type is
// not the option's; RangeError for a NUL character.
function textOf(option, value) {
  const name = option.name;
  const checked = (text) => {
    if (text.includes('\0')) throw new RangeError(`${name}: a NUL character cannot appear in it`);
    return text;
  };
  switch (option.kind) {
    case 'boolean':
      if (typeof value !== 'boolean') {
        throw new TypeError(`${name} must be a boolean, not ${typeName(value)}`);
      }
      return value ? 'true' : 'false';
    case 'text':
      if (typeof value !== 'string') {
        throw new TypeError(`${name} must be a string, not ${typeName(value)}`);
      }
      return checked(value);
    case 'tokens':
      if (typeof value === 'string') return checked(value);
      if (Array.isArray(value)) {
        const items = [];
        for (let i = 0; i < value.length; i++) {
          if (typeof value[i] !== 'string') {
            throw new TypeError(`${name} must hold strings, not ${typeName(value[i])}`);
          }
          items.push(checked(value[i]));
        }
        return items.join(' ');
      }
      throw new TypeError(`${name} must be a string or an array of strings, not ${typeName(value)}`);
    default:
      throw new TypeError('an option of a kind this package does not know');
  }
}

// The options object a caller passed (undefined or null: none) as [index,
// text] in catalogue order; TypeError for an unknown name or a value of the
// wrong type. An option whose value is undefined keeps its default. The
// names are the object's enumerable string keys, its prototypes' included,
// as the Node.js package reads them.
function optionValues(m, given) {
  if (given === undefined || given === null) return [];
  if (typeof given !== 'object' || Array.isArray(given)) {
    throw new TypeError(`options must be an object, not ${typeName(given)}`);
  }
  const values = [];
  for (const name in given) {
    const index = m.byName.get(name);
    if (index === undefined) {
      throw new TypeError(`unknown option "${name}"; the options are ${m.list}`);
    }
    const value = given[name];
    if (value === undefined) continue;
    values.push([index, textOf(m.options[index], value)]);
  }
  return values.sort((a, b) => a[0] - b[0]);
}

function outOfMemory() {
  return new Error(`${PACKAGE}: out of memory (the WebAssembly memory could not grow)`);
}

// Writes `text` (a string, as UTF-8 with lone surrogates as U+FFFD, or
// bytes) into room from `room(size)`, which gives an address or 0.
function write(m, text, room) {
  if (typeof text === 'string') {
    // At most three bytes for each UTF-16 unit.
    const at = room(text.length * 3) >>> 0;
    if (at === 0 && text.length !== 0) throw outOfMemory();
    const { written } = encoder.encodeInto(text, new Uint8Array(m.exports.memory.buffer, at, text.length * 3));
    return written;
  }
  const at = room(text.length) >>> 0;
  if (at === 0 && text.length !== 0) throw outOfMemory();
  new Uint8Array(m.exports.memory.buffer, at, text.length).set(text);
  return text.length;
}

function renderWith(m, input, values, asString) {
  const x = m.exports;
  x.qmw_options_clear();
  for (const [index, text] of values) {
    write(m, encoder.encode(text), (size) => x.qmw_option_value(index, size));
  }
  x.qmw_input_used(write(m, input, (size) => x.qmw_input(size)));
  const status = x.qmw_render();
  if (status === REFUSED) {
    const option = x.qmw_error_option();
    const reason = cString(x.memory, x.qmw_error_reason());
    if (option < 0 || option >= m.options.length) throw new TypeError(reason);
    throw new RangeError(`${m.options[option].name}: ${reason}`);
  }
  if (status === OUT_OF_MEMORY) throw outOfMemory();
  if (status !== DONE) throw new Error(`${PACKAGE}: unexpected status ${status}`);
  try {
    const bytes = new Uint8Array(x.memory.buffer, x.qmw_output() >>> 0, x.qmw_output_size() >>> 0);
    return asString ? decoder.decode(bytes) : bytes.slice();
  } finally {
    x.qmw_output_release();
  }
}

/**
 * Converts one Markdown document to a sanitized HTML fragment, exactly the
 * quorbel_markdown library's bytes, synchronously. A string gives a string;
 * bytes (a Uint8Array) give a Uint8Array of the library's bytes for them.
 */
export function render(input, options) {
  const m = ready();
  const asString = typeof input === 'string';
  if (!asString && !(input instanceof Uint8Array)) {
    throw new TypeError(`render() takes a string or a Uint8Array, not ${typeName(input)}`);
  }
  const values = optionValues(m, options);
  try {
    return renderWith(m, input, values, asString);
  } catch (e) {
    if (!(e instanceof WebAssembly.RuntimeError)) throw e;
    // A trap leaves the instance's memory as it was at the trap: the render
    // is lost and a fresh instance of the same module takes over.
    loaded = instantiateSync(m.module);
    throw new Error(`${PACKAGE}: the render stopped (${e.message}); nothing was returned`, { cause: e });
  }
}
