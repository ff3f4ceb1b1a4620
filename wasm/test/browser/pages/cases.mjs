// Renders test cases with the package: { text } or { bytes } and options
// each; gives { out } (a string, or an array of bytes) or { error }.
export function renderCases(render, cases) {
  return cases.map(({ text, bytes, options }) => {
    try {
      const out = render(bytes ? new Uint8Array(bytes) : text, options);
      return { out: typeof out === 'string' ? out : Array.from(out) };
    } catch (e) {
      return { error: `${e.name}: ${e.message}` };
    }
  });
}
