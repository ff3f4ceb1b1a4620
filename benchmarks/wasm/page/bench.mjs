// In the page: every contender over the corpus, posts one by one.
import { init, render } from '/pkg/index.js';
import { contenders, measure } from './contenders.mjs';

window.runBenchmark = async (passes) => {
  await init();
  const posts = await (await fetch('/data/corpus.json')).json();
  const results = {};
  for (const [name, fn] of Object.entries(contenders({ render, markdownit: window.markdownit, purify: window.DOMPurify }))) {
    results[name] = measure(fn, posts, passes);
  }
  return results;
};
