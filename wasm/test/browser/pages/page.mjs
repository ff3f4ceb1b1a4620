// The package on a page's main thread, loaded by init() from its default
// place beside index.js; and the same cases in a module Worker.
import { init, render } from '/pkg/index.js';
import { renderCases } from './cases.mjs';

const ready = init();

window.renderInPage = async (cases) => {
  await ready;
  return renderCases(render, cases);
};

window.renderInWorker = (cases) => new Promise((resolve, reject) => {
  const worker = new Worker(new URL('./worker.mjs', import.meta.url), { type: 'module' });
  worker.onerror = (e) => reject(new Error(`worker: ${e.message}`));
  worker.onmessage = ({ data }) => {
    if (data === 'ready') {
      worker.postMessage(cases);
    } else {
      worker.terminate();
      resolve(data);
    }
  };
});
