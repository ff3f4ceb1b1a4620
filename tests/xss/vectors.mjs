// Reads the attack vectors file.
//
// Format: a vector starts with a header line "=== name" optionally followed by
// flags in brackets, "=== name [exec esc]"; its body is every following line
// up to the next header, line feeds included (a line of "=" alone is body). Lines starting with ";;" are
// comments anywhere. Flags:
//   exec   loaded as raw HTML (no filter), the vector must run script: the
//          self-check uses it to prove that each detection channel works
//   clean  loaded as raw HTML, the vector must leave nothing to report: it
//          proves the checker does not flag harmless markup
//   esc    the body holds escapes: \t \r \n \0 \xHH and \\ (for bytes a text
//          file cannot hold readably); a body's own line feeds still count
//   spill  loaded as raw HTML, the vector must break out of its container:
//          it proves the containment check catches what escapes
//   left   loaded as raw HTML under the run's site options, the vector must
//          leave something the check refuses (an attribute the options do
//          not add, an id without the prefix...): it proves the options
//          widen the check no further than they should
import fs from 'node:fs';

const KNOWN_FLAGS = new Set(['exec', 'clean', 'esc', 'spill', 'left']);

function unescapeBody(text) {
  const bytes = [];
  const raw = Buffer.from(text, 'utf8');
  for (let i = 0; i < raw.length; i++) {
    const c = raw[i];
    if (c !== 0x5c || i + 1 >= raw.length) {
      bytes.push(c);
      continue;
    }
    const n = String.fromCharCode(raw[i + 1]);
    if (n === 't') bytes.push(9), i++;
    else if (n === 'r') bytes.push(13), i++;
    else if (n === 'n') bytes.push(10), i++;
    else if (n === '0') bytes.push(0), i++;
    else if (n === '\\') bytes.push(0x5c), i++;
    else if (n === 'x' && /^[0-9a-fA-F]{2}$/.test(raw.subarray(i + 2, i + 4).toString('latin1'))) {
      bytes.push(parseInt(raw.subarray(i + 2, i + 4).toString('latin1'), 16));
      i += 3;
    } else {
      bytes.push(c);
    }
  }
  return Buffer.from(bytes);
}

// Returns [{name, flags:Set, input:Buffer, line}], in file order.
export function readVectors(path) {
  const lines = fs.readFileSync(path, 'utf8').split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  const vectors = [];
  const names = new Set();
  let current = null;
  const finish = () => {
    if (!current) return;
    const text = current.body.map((l) => l + '\n').join('');
    current.input = current.flags.has('esc') ? unescapeBody(text) : Buffer.from(text, 'utf8');
    if (current.input.length === 0) throw new Error(`${path}:${current.line}: vector ${current.name} is empty`);
    delete current.body;
    vectors.push(current);
  };
  lines.forEach((line, index) => {
    if (line.startsWith(';;')) return;
    const header = /^=== (\S+)(?: \[([a-z ]+)\])?\s*$/.exec(line);
    if (header) {
      finish();
      const [, name, flagText] = header;
      if (names.has(name)) throw new Error(`${path}:${index + 1}: duplicate vector name ${name}`);
      names.add(name);
      const flags = new Set(flagText ? flagText.split(' ').filter(Boolean) : []);
      for (const f of flags) if (!KNOWN_FLAGS.has(f)) throw new Error(`${path}:${index + 1}: unknown flag ${f}`);
      if (flags.has('exec') && flags.has('clean')) throw new Error(`${path}:${index + 1}: exec and clean together`);
      if (flags.has('spill') && flags.has('clean')) throw new Error(`${path}:${index + 1}: spill and clean together`);
      if (flags.has('left') && flags.has('clean')) throw new Error(`${path}:${index + 1}: left and clean together`);
      current = { name, flags, line: index + 1, body: [] };
      return;
    }
    if (line.startsWith('=== ')) throw new Error(`${path}:${index + 1}: malformed header: ${line}`);
    if (!current) {
      if (line.trim() !== '') throw new Error(`${path}:${index + 1}: text before the first vector`);
      return;
    }
    current.body.push(line);
  });
  finish();
  return vectors;
}
