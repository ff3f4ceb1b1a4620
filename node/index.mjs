// The ES module face of the same binding as index.js.
import { createRequire } from 'node:module';

const quorbel = createRequire(import.meta.url)('./index.js');

export const { render, renderAsync, options, version } = quorbel;
