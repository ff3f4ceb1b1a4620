// The preview page: an editor, the preview of what the server will store,
// and the site options as controls made from the library's catalogue.
// Posts up to WORKER_THRESHOLD UTF-16 units render on this thread as they
// are typed (well under a frame at that size); longer ones render in a
// Worker, so that typing and scrolling never wait for them.
import { init, render, options } from '../index.js';

const WORKER_THRESHOLD = 32 * 1024;

const editor = document.getElementById('editor');
const preview = document.getElementById('preview');
const source = document.getElementById('html');
const status = document.getElementById('status');
const controls = document.getElementById('controls');

// One control per option a page may set: a checkbox for a boolean, a text
// field otherwise (space-separated tokens for a list). The proxy's key is a
// secret and has no place in a page.
function buildControls() {
  for (const option of options()) {
    if (option.secret) continue;
    const row = document.createElement('div');
    row.className = 'option';
    const label = document.createElement('label');
    const input = document.createElement('input');
    input.id = `option-${option.name}`;
    input.dataset.option = option.name;
    input.dataset.kind = option.kind;
    if (option.kind === 'boolean') {
      input.type = 'checkbox';
      input.checked = option.default;
    } else {
      input.type = 'text';
      input.value = option.default;
      input.spellcheck = false;
    }
    label.htmlFor = input.id;
    label.textContent = option.name;
    const summary = document.createElement('div');
    summary.className = 'summary';
    summary.textContent = option.summary;
    row.append(label, input, summary);
    controls.append(row);
  }
}

// The options as the controls set them.
function chosenOptions() {
  const chosen = {};
  for (const input of controls.querySelectorAll('input[data-option]')) {
    chosen[input.dataset.option] = input.dataset.kind === 'boolean' ? input.checked : input.value;
  }
  return chosen;
}

let shown = 0;  // the number of the request last shown
let requested = 0;
const starts = new Map();  // when each request in the Worker was made

function show(number, result, where, length, started) {
  if (number < shown) return;  // an older request answered late
  shown = number;
  if (result.error) {
    status.textContent = result.error;
    status.className = 'error';
    preview.dataset.stale = 'true';
    return;
  }
  // The library's output is sanitized: the preview shows exactly it.
  preview.innerHTML = result.html;
  source.textContent = result.html;
  preview.dataset.stale = 'false';
  preview.dataset.renderedBy = where;
  preview.dataset.request = String(number);
  status.className = '';
  status.textContent = `${length.toLocaleString('en')} characters, rendered ` +
    `${where === 'worker' ? 'in a Worker' : 'on the page'} in ${(performance.now() - started).toFixed(1)} ms`;
}

function renderHere(text, chosen) {
  try {
    return { html: render(text, chosen) };
  } catch (e) {
    return { error: `${e.name}: ${e.message}` };
  }
}

// The Worker, for long posts. One request at a time is in
// it; a newer one waits, replacing any that waited before it.
let worker = null;
let busy = false;
let waiting = null;

// Started once a post is half the way to needing it, so that its module is
// compiled by the time it does.
function startWorker() {
  if (worker === null) {
    worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
    worker.onmessage = ({ data }) => {
      busy = false;
      const started = starts.get(data.number);
      starts.delete(data.number);
      show(data.number, data.result, 'worker', data.length, started);
      if (waiting) {
        const next = waiting;
        waiting = null;
        sendToWorker(next);
      }
    };
    worker.onerror = (e) => {
      busy = false;
      status.textContent = `the Worker failed: ${e.message}`;
      status.className = 'error';
    };
  }
}

function sendToWorker(request) {
  startWorker();
  if (busy) {
    if (waiting) starts.delete(waiting.number);
    waiting = request;
    return;
  }
  busy = true;
  worker.postMessage(request);
}

function update() {
  const text = editor.value;
  const chosen = chosenOptions();
  const number = ++requested;
  const started = performance.now();
  if (text.length <= WORKER_THRESHOLD) {
    if (text.length > WORKER_THRESHOLD / 2) startWorker();
    show(number, renderHere(text, chosen), 'page', text.length, started);
  } else {
    status.textContent = `${text.length.toLocaleString('en')} characters, rendering in a Worker…`;
    starts.set(number, started);
    sendToWorker({ number, text, options: chosen, length: text.length });
  }
}

// Typing renders once per frame at most.
let scheduled = false;
function schedule() {
  if (scheduled) return;
  scheduled = true;
  requestAnimationFrame(() => {
    scheduled = false;
    update();
  });
}

await init();
buildControls();
editor.addEventListener('input', schedule);
controls.addEventListener('input', schedule);
controls.addEventListener('change', schedule);
update();
document.body.dataset.ready = 'true';
