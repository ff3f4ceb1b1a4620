// The package in a module Worker, loaded synchronously from bytes it
// fetched itself.
import { initSync, render } from '/pkg/index.js';
import { renderCases } from './cases.mjs';

const response = await fetch(new URL('/pkg/quorbel_markdown.wasm', self.location.href));
initSync(await response.arrayBuffer());
self.onmessage = ({ data }) => self.postMessage(renderCases(render, data));
self.postMessage('ready');
