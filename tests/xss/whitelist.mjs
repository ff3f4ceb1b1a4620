// What may be left in the browser's DOM after the program's output is loaded:
// the sanitizer's element and attribute whitelist, plus the structural
// elements that the browser's parser adds on its own.

// Attributes allowed on every allowed element.
export const GLOBAL_ATTRIBUTES = ['dir', 'lang', 'id', 'title'];

const CELL = ['abbr', 'align', 'colspan', 'rowspan', 'headers', 'height', 'width', 'scope', 'valign', 'nowrap'];
const COLUMN = ['align', 'height', 'width', 'span', 'valign'];
const ROW_GROUP = ['align', 'valign'];

// Element name -> element-specific attributes. `rel` on links is the one the
// sanitizer adds itself.
export const ELEMENT_ATTRIBUTES = {
  a: ['href', 'rel'],
  area: ['alt', 'coords', 'href', 'rel', 'shape'],
  bdi: ['dir'],
  bdo: ['dir'],
  blockquote: ['cite'],
  col: COLUMN,
  colgroup: COLUMN,
  del: ['cite', 'datetime'],
  ins: ['cite', 'datetime'],
  details: ['open'],
  img: ['align', 'alt', 'height', 'width', 'src'],
  li: ['type', 'value'],
  meter: ['value', 'min', 'max', 'low', 'high', 'optimum'],
  ol: ['type'],
  ul: ['type'],
  progress: ['value', 'max'],
  q: ['cite'],
  table: ['height', 'width', 'summary'],
  tbody: ROW_GROUP,
  tfoot: ROW_GROUP,
  thead: ROW_GROUP,
  tr: ROW_GROUP,
  td: CELL,
  th: CELL,
  time: ['datetime'],
};

// Allowed elements that carry only the global attributes.
const PLAIN_ELEMENTS = [
  'abbr', 'acronym', 'article', 'aside', 'b', 'br', 'caption', 'cite', 'code', 'dd', 'dfn', 'div', 'dl', 'dt',
  'em', 'figcaption', 'figure', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'hgroup', 'hr', 'i', 'mark', 'p', 'pre',
  'rp', 'rt', 'ruby', 's', 'samp', 'section', 'small', 'span', 'strike', 'strong', 'sub', 'summary', 'sup',
  'tt', 'u', 'var', 'wbr',
];
for (const name of PLAIN_ELEMENTS) ELEMENT_ATTRIBUTES[name] = [];

// Elements the browser's tree builder creates around any fragment.
export const STRUCTURAL_ELEMENTS = ['html', 'head', 'body'];

export const ALLOWED_ELEMENT_COUNT = Object.keys(ELEMENT_ATTRIBUTES).length;  // 71

// Attributes whose value is (or holds) a URL that the browser may fetch,
// navigate to or run. Checked on every element, whatever its namespace.
export const URL_ATTRIBUTES = new Set([
  'href', 'src', 'cite', 'action', 'formaction', 'data', 'poster', 'background', 'srcset', 'imagesrcset',
  'codebase', 'longdesc', 'lowsrc', 'dynsrc', 'manifest', 'ping', 'profile', 'usemap', 'icon', 'archive',
  'classid', 'xlink:href', 'xml:base', 'to', 'from', 'values',
]);

// The only schemes a URL in the output may name; relative URLs name none.
export const SAFE_SCHEMES = new Set(['http', 'https', 'mailto']);

// The scheme the browser will see in an attribute value, or '' when the
// value is a relative URL: the URL parser of the browser first trims C0
// controls and spaces from both ends and removes every tab and line break.
export function browserScheme(value) {
  // eslint-disable-next-line no-control-regex
  const cleaned = value.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  const m = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(cleaned);
  return m ? m[1].toLowerCase() : '';
}

// The URLs held by one attribute value: srcset-like lists hold several.
export function urlsOf(name, value) {
  if (name === 'srcset' || name === 'imagesrcset') {
    return value.split(',').map((c) => c.trim().split(/\s+/)[0]).filter((u) => u !== '');
  }
  if (name === 'ping' || name === 'archive') return value.split(/\s+/).filter((u) => u !== '');
  return [value];
}
