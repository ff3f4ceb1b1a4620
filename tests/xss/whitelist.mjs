// What may be left in the browser's DOM after the program's output is loaded:
// the sanitizer's element and attribute whitelist, plus the structural
// elements that the browser's parser adds on its own; and, on a run with
// site options, what those options add (siteAllowances, at the end).
import crypto from 'node:crypto';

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

// What a site's options legitimately add to the output, read from the
// NAME=VALUE arguments the binary is given (the names of the options
// interface). With no arguments nothing is added: the check is the
// default one, attribute for attribute.
export function siteAllowances(args) {
  const given = new Map(args.map((a) => {
    const eq = a.indexOf('=');
    return eq < 0 ? [a, ''] : [a.slice(0, eq), a.slice(eq + 1)];
  }));
  const on = (name) => given.get(name) === 'true';
  const tokens = (name) => (given.get(name) || '').split(/[\t\n\f\r ]+/).filter(Boolean);
  return {
    any: args.length > 0,
    codeLanguageClass: on('code_language_class'),
    linksNewTab: on('links_new_tab'),
    // null: the run does not choose the rel, and it is not checked.
    linkRel: given.has('link_rel') ? tokens('link_rel') : null,
    idPrefix: given.get('id_prefix') || '',
    imageProxy: given.has('image_proxy') ? { base: given.get('image_proxy').replace(/\/+$/, ''), key: given.get('image_proxy_key') || '' } : null,
    schemes: new Set([...SAFE_SCHEMES, ...tokens('url_schemes').map((s) => s.toLowerCase())]),
  };
}

// The one class that may survive, and only on <code>.
export const LANGUAGE_CLASS = /^language-[A-Za-z0-9_+#.-]{1,40}$/;

const NEW_TAB_REL = ['noopener', 'noreferrer'];

function relTokens(attrs) {
  return (attrs.get('rel') || '').split(/[\t\n\f\r ]+/).filter(Boolean).map((t) => t.toLowerCase());
}

// Whether `site` adds the attribute `name`="value" (name in lower case) to
// the whitelisted HTML element `element`, whose attributes are `attrs`
// (a Map, lower-case names).
export function addedBySite(site, element, name, value, attrs) {
  if (name === 'class') return site.codeLanguageClass && element === 'code' && LANGUAGE_CLASS.test(value);
  if (name === 'target') {
    const rel = relTokens(attrs);
    return site.linksNewTab && element === 'a' && value === '_blank' && NEW_TAB_REL.every((t) => rel.includes(t));
  }
  return false;
}

// The proxy's form of an image address: BASE/HEX(HMAC-SHA1(key, url))/HEX(url),
// where url is an http(s) address (the proxy fetches it: no other scheme
// may be signed). Returns what is wrong, or ''.
function proxyProblem(proxy, src) {
  const m = /^(.*)\/([0-9a-f]{40})\/((?:[0-9a-f]{2})+)$/.exec(src);
  if (!m || m[1] !== proxy.base) return 'not through the image proxy';
  const target = Buffer.from(m[3], 'hex').toString('latin1');
  if (!['http', 'https'].includes(browserScheme(target))) return `the proxy is sent ${JSON.stringify(target.slice(0, 60))}, not an http(s) address`;
  const mac = crypto.createHmac('sha1', proxy.key).update(Buffer.from(m[3], 'hex')).digest('hex');
  return mac === m[2] ? '' : 'the proxy signature does not match the address';
}

// What the site's options require of a whitelisted HTML element that the
// default check cannot know: the rel the site chose (and the new-tab tokens
// with target), and images fetched only through the proxy.
export function siteRuleBreaks(site, element, attrs) {
  const found = [];
  if ((element === 'a' || element === 'area') && site.linkRel !== null && attrs.has('href')) {
    const rel = relTokens(attrs);
    const allowed = new Set([...site.linkRel, ...(site.linksNewTab ? NEW_TAB_REL : [])]);
    const stray = rel.filter((t) => !allowed.has(t));
    const missing = site.linkRel.filter((t) => !rel.includes(t));
    // The whitelist lets an author's own rel stand on area (it gains the
    // site's tokens); on a, rel holds the site's tokens only.
    if (stray.length && element === 'a') found.push(`rel token(s) ${stray.join(' ')} the site did not choose on <${element}>`);
    if (missing.length) found.push(`rel without the site's ${missing.join(' ')} on <${element}>`);
  }
  if (element === 'img' && site.imageProxy && attrs.has('src')) {
    const src = attrs.get('src');
    // eslint-disable-next-line no-control-regex
    const cleaned = src.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
    const scheme = browserScheme(src);
    if (scheme === 'http' || scheme === 'https' || /^[\\/]{2}/.test(cleaned)) {
      const problem = proxyProblem(site.imageProxy, src);
      if (problem) found.push(`image src="${src.length > 60 ? src.slice(0, 60) + '...' : src}": ${problem}`);
    }
  }
  return found;
}
