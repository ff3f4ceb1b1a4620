// Renders long posts for the preview page, off its main thread.
import { init, render } from '../index.js';

const ready = init();

self.onmessage = async ({ data }) => {
  await ready;
  let result;
  try {
    result = { html: render(data.text, data.options) };
  } catch (e) {
    result = { error: `${e.name}: ${e.message}` };
  }
  self.postMessage({ number: data.number, result, length: data.length });
};
