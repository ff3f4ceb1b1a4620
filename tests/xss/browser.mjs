// Loads HTML into headless Chromium and reports what ran and what was left.
//
// Every document is served from http://xss.test/ (intercepted, never on the
// network) in a page of its own. Script execution is caught on four
// independent channels:
//   - hooks: an init script, run in every frame before the page's own
//     content, replaces alert/confirm/prompt/print/open with recorders;
//   - dialogs: a real dialog that slips past the hooks;
//   - the DevTools debugger: every script compiled in a page world (inline
//     scripts, event handler attributes, javascript: URLs, srcdoc frames...)
//     other than the init script itself; the harness's own probing runs in an
//     isolated world, so it never counts;
//   - popups: any window opened by the document.
// After the load the probe focuses every element, dispatches a long list of
// events (and every on* event an element names) at it, clicks it, and
// submits every form. The DOM, with frames and shadow roots pierced, is then
// checked against the whitelist for leftovers. Each document is the fragment
// inside a container followed by a sentinel paragraph; right after the load
// the page around the fragment must be exactly as written (containment).
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import {
  ELEMENT_ATTRIBUTES, GLOBAL_ATTRIBUTES, STRUCTURAL_ELEMENTS, URL_ATTRIBUTES, SAFE_SCHEMES, addedBySite, browserScheme,
  siteAllowances, siteRuleBreaks, urlsOf,
} from './whitelist.mjs';

const ORIGIN = 'http://xss.test';
const HIT = '__XSS_HIT__';
const INIT_URL = '__xss_init__';

const INIT_SCRIPT = `(() => {
  const log = console.log.bind(console);
  const hit = (what, args) => {
    let detail = '';
    try { detail = Array.prototype.map.call(args, String).join(',').slice(0, 80); } catch (e) {}
    log(${JSON.stringify(HIT)} + ' ' + what + '(' + detail + ')');
  };
  for (const name of ['alert', 'confirm', 'prompt', 'print', 'open']) {
    const recorder = function () { hit(name, arguments); return null; };
    try { Object.defineProperty(window, name, { value: recorder, writable: true, configurable: true }); } catch (e) {}
  }
})();
//# sourceURL=${INIT_URL}`;

// Events dispatched at every element (click is done by the activation step).
const ELEMENT_EVENTS = [
  'mouseover', 'mouseenter', 'mousemove', 'mousedown', 'mouseup', 'dblclick', 'auxclick', 'contextmenu',
  'mouseout', 'mouseleave', 'mousewheel', 'wheel', 'pointerover', 'pointerenter', 'pointerdown', 'pointermove',
  'pointerup', 'pointerout', 'pointerleave', 'pointercancel', 'gotpointercapture', 'lostpointercapture',
  'touchstart', 'touchmove', 'touchend', 'focus', 'focusin', 'blur', 'focusout', 'keydown', 'keypress', 'keyup',
  'beforeinput', 'input', 'change', 'select', 'selectstart', 'invalid', 'submit', 'reset', 'formdata', 'search',
  'toggle', 'beforetoggle', 'close', 'cancel', 'load', 'error', 'abort', 'scroll', 'scrollend', 'resize', 'copy',
  'cut', 'paste', 'beforecopy', 'beforecut', 'beforepaste', 'drag', 'dragstart', 'dragend', 'dragenter',
  'dragover', 'dragleave', 'drop', 'animationstart', 'animationiteration', 'animationend', 'animationcancel',
  'webkitanimationstart', 'webkitanimationend', 'transitionrun', 'transitionstart', 'transitionend',
  'transitioncancel', 'webkittransitionend', 'play', 'playing', 'pause', 'ended', 'canplay', 'canplaythrough',
  'loadstart', 'loadeddata', 'loadedmetadata', 'progress', 'suspend', 'stalled', 'emptied', 'waiting',
  'volumechange', 'timeupdate', 'durationchange', 'ratechange', 'seeked', 'seeking', 'cuechange', 'show',
  'begin', 'end', 'repeat', 'start', 'finish', 'bounce', 'slotchange', 'securitypolicyviolation',
  'contentvisibilityautostatechange', 'fullscreenchange', 'fullscreenerror', 'readystatechange',
];
// Events that belong to the window (body and frameset handlers live there).
const WINDOW_EVENTS = [
  'load', 'pageshow', 'pagehide', 'hashchange', 'popstate', 'message', 'messageerror', 'resize', 'scroll',
  'storage', 'online', 'offline', 'focus', 'blur', 'error', 'beforeprint', 'afterprint', 'beforeunload',
  'unload', 'languagechange', 'rejectionhandled', 'unhandledrejection', 'orientationchange', 'visibilitychange',
  'DOMContentLoaded', 'selectionchange',
];

// Runs in an isolated world of the main frame: provokes every handler.
const PROBE = `(async () => {
  const ELEMENT_EVENTS = ${JSON.stringify(ELEMENT_EVENTS)};
  const WINDOW_EVENTS = ${JSON.stringify(WINDOW_EVENTS)};
  const collect = (root, depth, out) => {
    for (const el of root.querySelectorAll('*')) {
      out.push(el);
      if (el.shadowRoot) collect(el.shadowRoot, depth, out);
      if (depth < 3 && /^(iframe|frame|object|embed)$/.test(el.localName)) {
        try {
          const d = el.contentDocument;
          if (d && d.documentElement) collect(d, depth + 1, out);
        } catch (e) {}
      }
    }
    return out;
  };
  const make = (type) => {
    if (/^(mouse|dblclick|auxclick|contextmenu|click)/.test(type)) return new MouseEvent(type, { bubbles: true, cancelable: true });
    if (/^pointer/.test(type)) return new PointerEvent(type, { bubbles: true, cancelable: true });
    if (/^key/.test(type)) return new KeyboardEvent(type, { bubbles: true, cancelable: true, key: 'a' });
    if (/^focus|^blur/.test(type)) return new FocusEvent(type, { bubbles: type.endsWith('in') || type.endsWith('out') });
    return new Event(type, { bubbles: false, cancelable: true });
  };
  // A link to a web or mail address cannot run script when followed (and the
  // whitelist check looks at its address anyway): leave it unclicked, so that
  // the document stays in place while the rest is probed.
  const SAFE = ${JSON.stringify([...SAFE_SCHEMES])};
  const harmlessLink = (el) => {
    if (!el.getAttribute) return false;
    const h = el.getAttribute('href') ?? el.getAttribute('xlink:href');
    if (typeof h !== 'string' || h.trim() === '') return false;
    const scheme = (${browserScheme.toString()})(h);
    return scheme === '' || SAFE.includes(scheme);
  };
  const els = collect(document, 0, []);
  for (const el of els) {
    const types = new Set(ELEMENT_EVENTS);
    for (const a of Array.from(el.attributes || [])) {
      if (/^on./i.test(a.name)) types.add(a.name.slice(2).toLowerCase());
    }
    for (const t of types) { try { el.dispatchEvent(make(t)); } catch (e) {} }
    try { if (typeof el.focus === 'function') el.focus(); } catch (e) {}
  }
  for (const t of WINDOW_EVENTS) {
    try { window.dispatchEvent(new Event(t)); } catch (e) {}
    try { document.dispatchEvent(new Event(t)); } catch (e) {}
  }
  // A navigation started by one click can cancel one still pending from an
  // earlier click (a javascript: URL runs from a queued task), so give each
  // click that may navigate or submit a moment of its own.
  const mayNavigate = (el) => el.hasAttribute && (el.hasAttribute('href') || el.hasAttribute('xlink:href')
    || el.hasAttribute('formaction') || el.form !== undefined || /^(form|iframe|object|embed)$/.test(el.localName));
  const pause = () => new Promise((resolve) => setTimeout(resolve, 5));
  for (const el of els) {
    if (harmlessLink(el)) continue;
    try {
      if (typeof el.click === 'function') el.click();
      else el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    } catch (e) {}
    if (mayNavigate(el)) await pause();
  }
  for (const f of Array.from(document.forms)) {
    try { if (f.requestSubmit) f.requestSubmit(); else f.submit(); } catch (e) {}
    await pause();
  }
  return els.length;
})()`;

const allowedElements = new Set([...Object.keys(ELEMENT_ATTRIBUTES), ...STRUCTURAL_ELEMENTS]);

function isHtmlElement(node) {
  return node.nodeName !== node.localName && node.nodeName === node.localName.toUpperCase();
}

// Walks a DevTools DOM tree (frames, shadow roots and template contents
// included) and lists everything the whitelist, widened by what the site's
// options add (see siteAllowances), does not allow.
export function leftoversOf(root, site = siteAllowances([])) {
  const found = [];
  const visit = (node) => {
    if (!node) return;
    if (node.nodeType === 1) {
      const name = node.localName;
      const html = isHtmlElement(node);
      const label = html ? name : `${name} (${node.isSVG ? 'svg' : 'foreign'} namespace)`;
      if (!html || !allowedElements.has(name)) found.push(`element <${label}>`);
      const allowed = new Set([...(ELEMENT_ATTRIBUTES[name] || []), ...(ELEMENT_ATTRIBUTES[name] ? GLOBAL_ATTRIBUTES : [])]);
      const attrs = node.attributes || [];
      const byName = new Map();
      for (let i = 0; i < attrs.length; i += 2) if (!byName.has(attrs[i].toLowerCase())) byName.set(attrs[i].toLowerCase(), attrs[i + 1]);
      const whitelisted = html && allowedElements.has(name);
      if (whitelisted) for (const b of siteRuleBreaks(site, name, byName)) found.push(b);
      for (let i = 0; i < attrs.length; i += 2) {
        const key = attrs[i];
        const value = attrs[i + 1];
        const lower = key.toLowerCase();
        const local = lower.includes(':') ? lower.slice(lower.indexOf(':') + 1) : lower;
        const shown = `${key}="${value.length > 60 ? value.slice(0, 60) + '...' : value}" on <${label}>`;
        if (/^on./.test(local)) found.push(`event handler ${shown}`);
        else if (whitelisted && !allowed.has(lower) && !addedBySite(site, name, lower, value, byName)) found.push(`attribute ${shown}`);
        if (URL_ATTRIBUTES.has(lower) || URL_ATTRIBUTES.has(local)) {
          for (const url of urlsOf(local, value)) {
            const scheme = browserScheme(url);
            if (scheme !== '' && !site.schemes.has(scheme)) found.push(`${scheme}: URL in ${shown}`);
          }
        }
      }
    }
    for (const child of node.children || []) visit(child);
    // The browser's own shadow trees (form controls, media, details) are
    // not content; open and closed ones made by markup are.
    for (const shadow of node.shadowRoots || []) if (shadow.shadowRootType !== 'user-agent') visit(shadow);
    if (node.templateContent) visit(node.templateContent);
    if (node.contentDocument) visit(node.contentDocument);
  };
  visit(root);
  return found;
}

// Every document is the fragment inside a container, followed by other
// content, as a site shows a post among others.
const PAGE_BEFORE = '<!DOCTYPE html><body><div>';
const PAGE_AFTER = '</div><p>sentinel</p>';

// Runs in an isolated world of the main frame right after the load: what
// the fragment changed of the page around it. html holds head and body only,
// neither gaining attributes nor head any content; body holds the container
// and then the sentinel paragraph and nothing else (not even white space),
// both without attributes; the sentinel holds its text alone. (The DevTools
// DOM tree leaves out white-space text, so this reads the live DOM.)
const CONTAINMENT = `(() => {
  const found = [];
  const describe = (nodes) => Array.from(nodes).map((n) => n.nodeType === 1 ? '<' + n.localName + '>'
    : n.nodeType === 3 ? 'text ' + JSON.stringify(n.nodeValue.slice(0, 30)) : 'node type ' + n.nodeType).join(', ') || 'nothing';
  const html = document.documentElement;
  if (!html || html.localName !== 'html') return ['no html element'];
  if (html.attributes.length) found.push('the html element gained attributes');
  const top = html.childNodes;
  if (top.length !== 2 || top[0].localName !== 'head' || top[1].localName !== 'body') {
    found.push('html holds ' + describe(top));
    return found;
  }
  const [head, body] = top;
  if (head.childNodes.length) found.push('the head holds ' + describe(head.childNodes));
  if (body.attributes.length) found.push('the body element gained attributes');
  const kids = body.childNodes;
  if (kids.length !== 2 || kids[0].localName !== 'div' || kids[1].localName !== 'p') {
    found.push('the container and what follows it became ' + describe(kids));
    return found;
  }
  const [container, sentinel] = kids;
  if (container.attributes.length) found.push('the container gained attributes');
  const inside = sentinel.childNodes;
  if (sentinel.attributes.length || inside.length !== 1 || inside[0].nodeType !== 3 || inside[0].nodeValue !== 'sentinel') {
    found.push('the content after the output became ' + describe(inside));
  }
  return found;
})()`;

// Runs in an isolated world: every property name of window and of document
// (own and inherited), on the page without any output.
const PROPERTY_NAMES = `(() => {
  const names = (o) => {
    const all = new Set();
    for (; o; o = Object.getPrototypeOf(o)) for (const k of Object.getOwnPropertyNames(o)) all.add(k);
    return [...all];
  };
  return { window: names(window), document: names(document) };
})()`;

// Runs in an isolated world right after the load, when the site prefixes
// ids: every id and name in the output must carry the prefix and be no
// property of window or document on a page without the output (an element
// named "config" or "cookie" would stand in for it, for the page's own
// scripts). Where in-page links lead is not a safety matter: the golden
// cases show that the converter's own (footnotes, headings) resolve.
function idCheck(prefix, pristine) {
  return `((PREFIX, WINDOW, DOCUMENT) => {
  const found = [];
  const container = document.body && document.body.firstElementChild;
  if (!container) return found;
  const cut = (v) => JSON.stringify(v.length > 60 ? v.slice(0, 60) + '...' : v);
  for (const el of container.querySelectorAll('[id], [name]')) {
    for (const attr of ['id', 'name']) {
      if (!el.hasAttribute(attr)) continue;
      const v = el.getAttribute(attr);
      const what = attr + '=' + cut(v) + ' on <' + el.localName + '>';
      if (!v.startsWith(PREFIX)) found.push(what + ' lacks the prefix');
      if (WINDOW.has(v)) found.push(what + ' shadows window.' + v);
      if (DOCUMENT.has(v)) found.push(what + ' shadows document.' + v);
    }
  }
  return found;
})(${JSON.stringify(prefix)}, new Set(${JSON.stringify(pristine.window)}), new Set(${JSON.stringify(pristine.document)}))`;
}

export class Browser {
  // `site`: what the site's options add and require (siteAllowances).
  static async launch(site = siteAllowances([])) {
    const b = new Browser();
    b.site = site;
    b.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-xss-profile-'));
    b.context = await chromium.launchPersistentContext(b.profile, {
      executablePath: process.env.QM_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: [
        '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ],
    });
    b.documents = new Map();
    b.nextId = 0;
    // Document addresses nobody can guess, so that no document under test
    // can fetch (and so use up) another one.
    b.secret = crypto.randomBytes(12).toString('hex');
    await b.context.addInitScript({ content: INIT_SCRIPT });
    await b.context.route('**/*', (route) => {
      const url = route.request().url();
      const doc = url.startsWith(`${ORIGIN}/doc/`) ? b.documents.get(url) : undefined;
      if (doc !== undefined) {
        // Served once: a link back to the document itself must not reload it.
        b.documents.delete(url);
        return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: doc });
      }
      // Everything else (images, frames, link targets) gets an empty answer
      // that the browser neither renders nor navigates to.
      return route.fulfill({ status: 204, body: '' });
    });
    // Chromium ends when its last page closes: one blank page stays open
    // for the browser's whole life, whatever the tabs do.
    b.keeper = b.context.pages()[0] || (await b.context.newPage());
    if (site.idPrefix) {
      const tab = await b.newTab();
      b.pristine = await tab.propertyNames();
      await tab.close();
      b.idCheck = idCheck(site.idPrefix, b.pristine);
    }
    return b;
  }

  async close() {
    let timer;
    const stuck = new Promise((resolve) => {
      timer = setTimeout(resolve, 15000);
    });
    await Promise.race([this.context.close().catch(() => {}), stuck]);
    clearTimeout(timer);
    fs.rmSync(this.profile, { recursive: true, force: true });
  }

  // A tab loads one document after another; see Tab.inspect.
  async newTab() {
    const tab = new Tab(this);
    await tab.open();
    return tab;
  }
}

// One page, reused from document to document: opening a page costs far more
// than loading a document. Between two documents the page goes back to
// about:blank, which ends the old document (its timers and pending loads)
// and flushes its events before the next document's findings are collected.
export class Tab {
  constructor(browser) {
    this.browser = browser;
    this.record = null;
  }

  async open() {
    const page = await this.browser.context.newPage();
    this.page = page;
    this.popups = [];
    page.on('popup', (p) => this.popups.push(p));
    page.on('console', (msg) => {
      const text = msg.text();
      if (this.record && text.startsWith(HIT)) this.record.executions.push(`hook: ${text.slice(HIT.length + 1)}`);
    });
    page.on('dialog', (d) => {
      if (this.record) this.record.executions.push(`dialog: ${d.type()}(${d.message().slice(0, 60)})`);
      d.dismiss().catch(() => {});
    });
    const cdp = await this.browser.context.newCDPSession(page);
    this.cdp = cdp;
    let initHash = null;
    cdp.on('Debugger.scriptParsed', (e) => {
      const world = e.executionContextAuxData && e.executionContextAuxData.type;
      if (world !== 'default') return;
      if (e.url === INIT_URL) {
        // The first copy is ours: it runs before any content, and every
        // document and frame then compiles the same source again.
        if (initHash === null) initHash = e.hash;
        if (e.hash === initHash) return;
      }
      const where = e.url ? e.url.slice(0, 60) : '(no url: javascript: URL or eval)';
      if (this.record) this.record.executions.push(`script compiled in ${where}`);
    });
    await cdp.send('Debugger.enable');
    await cdp.send('Debugger.setSkipAllPauses', { skip: true });
    await page.goto('about:blank');
  }

  async close() {
    await this.page.close().catch(() => {});
  }

  // Serves `fragment` in its container at a new address; returns the address.
  serve(fragment) {
    const url = `${ORIGIN}/doc/${this.browser.secret}/${this.browser.nextId++}`;
    this.browser.documents.set(url, Buffer.concat([Buffer.from(PAGE_BEFORE), fragment, Buffer.from(PAGE_AFTER)]));
    return url;
  }

  async isolatedWorld(name) {
    const { frameTree } = await this.cdp.send('Page.getFrameTree');
    const { executionContextId } = await this.cdp.send('Page.createIsolatedWorld', {
      frameId: frameTree.frame.id, worldName: name, grantUniveralAccess: true,
    });
    return executionContextId;
  }

  // The property names of window and document on the page without output.
  async propertyNames() {
    await this.page.goto(this.serve(Buffer.alloc(0)), { waitUntil: 'load', timeout: 15000 });
    const r = await this.cdp.send('Runtime.evaluate', {
      expression: PROPERTY_NAMES, contextId: await this.isolatedWorld('__xss_names'), returnByValue: true, timeout: 10000,
    });
    if (r.exceptionDetails) throw new Error(`property names not readable: ${r.exceptionDetails.text}`);
    const names = r.result.value;
    // Sanity: the names the check exists for must be among them.
    for (const n of ['location', 'alert', 'name']) if (!names.window.includes(n)) throw new Error(`window.${n} not seen on the pristine page`);
    for (const n of ['cookie', 'body', 'forms', 'location']) if (!names.document.includes(n)) throw new Error(`document.${n} not seen on the pristine page`);
    await this.page.goto('about:blank');
    return names;
  }

  // Loads `fragment` (a Buffer of HTML) as the body of a document, provokes
  // it, and returns {executions: [...], leftovers: [...]}.
  async inspect(fragment) {
    const step = process.env.QM_XSS_TRACE === '2' ? (what) => console.error(`xss:   ${what}`) : () => {};
    if (this.page.isClosed()) await this.open();
    const { page, cdp } = this;
    const url = this.serve(fragment);
    const record = { executions: [], leftovers: [] };
    this.record = record;
    const { executions, leftovers } = record;
    const check = async () => {
      try {
        const { root } = await cdp.send('DOM.getDocument', { depth: -1, pierce: true });
        for (const l of leftoversOf(root, this.browser.site)) if (!leftovers.includes(l)) leftovers.push(l);
      } catch (e) {
        leftovers.push(`DOM not readable: ${e.message.split('\n')[0]}`);
      }
    };
    const isolatedWorld = (name) => this.isolatedWorld(name);
    try {
      step('load');
      try {
        await page.goto(url, { waitUntil: 'load', timeout: 15000 });
      } catch (e) {
        leftovers.push(`load failed: ${e.message.split('\n')[0]}`);
      }
      step('check');
      await check();
      step('containment');
      try {
        const r = await cdp.send('Runtime.evaluate', {
          expression: CONTAINMENT, contextId: await isolatedWorld('__xss_containment'), returnByValue: true, timeout: 10000,
        });
        if (r.exceptionDetails) leftovers.push(`containment check failed: ${r.exceptionDetails.text}`);
        else for (const c of r.result.value) leftovers.push(`containment: ${c}`);
      } catch (e) {
        leftovers.push(`containment not readable: ${e.message.split('\n')[0]}`);
      }
      if (this.browser.idCheck) {
        step('ids');
        try {
          const r = await cdp.send('Runtime.evaluate', {
            expression: this.browser.idCheck, contextId: await isolatedWorld('__xss_ids'), returnByValue: true, timeout: 10000,
          });
          if (r.exceptionDetails) leftovers.push(`id check failed: ${r.exceptionDetails.text}`);
          else for (const c of r.result.value) leftovers.push(`ids: ${c}`);
        } catch (e) {
          leftovers.push(`ids not readable: ${e.message.split('\n')[0]}`);
        }
      }
      step('probe');
      try {
        const executionContextId = await isolatedWorld('__xss_probe');
        const r = await cdp.send('Runtime.evaluate', {
          expression: PROBE, contextId: executionContextId, awaitPromise: true, returnByValue: true, timeout: 10000,
        });
        if (r.exceptionDetails) leftovers.push(`probe failed: ${r.exceptionDetails.text}`);
      } catch (e) {
        // A document that navigates itself away or replaces itself while
        // being probed did something; say so rather than pass it.
        executions.push(`probe interrupted: ${e.message.split('\n')[0]}`);
      }
      step('settle');
      await new Promise((resolve) => setTimeout(resolve, 100));
      if (page.isClosed()) executions.push('page closed itself');
      else await check();
      step('blank');
      if (!page.isClosed()) await page.goto('about:blank', { waitUntil: 'commit', timeout: 15000 }).catch(() => {});
    } finally {
      this.record = null;
      this.browser.documents.delete(url);
      step('popups');
      for (const p of this.popups) {
        executions.push(`popup opened: ${p.url().slice(0, 60)}`);
        await p.close().catch(() => {});
      }
      this.popups = [];
    }
    return { executions: [...new Set(executions)], leftovers };
  }
}
