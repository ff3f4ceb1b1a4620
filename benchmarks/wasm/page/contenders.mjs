// The contenders, each a function from one post to its HTML, and the
// measure: every post one by one, a pass over all of them timed, the best
// of `passes` after one pass of warm-up.
export function contenders({ render, markdownit, purify }) {
  // markdown-it as sites that show users' HTML set it up: raw HTML, bare
  // URLs and typography on, as this library's conversion has them.
  const md = markdownit ? markdownit({ html: true, linkify: true, typographer: true }) : null;
  const all = { 'quorbel-markdown-wasm': (post) => render(post) };
  if (md && purify) all['markdown-it + DOMPurify'] = (post) => purify.sanitize(md.render(post));
  if (md) all['markdown-it alone'] = (post) => md.render(post);
  return all;
}

export function measure(fn, posts, passes) {
  let bytes = 0;
  for (const post of posts) bytes += fn(post).length;  // warm-up, and output size
  let best = Infinity;
  for (let i = 0; i < passes; i++) {
    const start = performance.now();
    for (const post of posts) fn(post);
    best = Math.min(best, performance.now() - start);
  }
  return { ms: best, outputChars: bytes };
}
