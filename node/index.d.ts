/// <reference types="node" />

/**
 * A site's options. Each may be left out (or be `undefined`); none given
 * gives exactly the quorbel_markdown program's output.
 */
export interface Options {
  /** Every line end inside a paragraph is a `<br/>`; `false` keeps it a line end. Default `true`. */
  hardBreaks?: boolean;
  /** Curly quotes, dashes, ellipses, fractions and ©; `false` leaves text as typed. Default `true`. */
  typography?: boolean;
  /**
   * Fenced code keeps `class="language-X"` on its `<code>` (X of 1 to 40 of
   * `A-Z a-z 0-9 _ + # . -`), for a highlighter; no other class survives. Default `false`.
   */
  codeLanguageClass?: boolean;
  /** Every heading gets an id made from its text, unique within the document; `# Title {#id}` sets it. Default `false`. */
  headingIds?: boolean;
  /** `[^name]` references and `[^name]: text` definitions, listed at the end with links both ways. Default `false`. */
  footnotes?: boolean;
  /**
   * Put before every id the output keeps, and into in-page links (`href="#x"`
   * becomes `#PREFIXx`); at most 32 of `A-Z a-z 0-9 _ : . -`. Example: `"user-content-"`. Default `""`.
   */
  idPrefix?: string;
  /**
   * The `rel` of every kept link: tokens of `nofollow noopener noreferrer ugc
   * sponsored external`, space-separated or as an array; `""` for none. Default `"nofollow"`.
   */
  linkRel?: string | readonly string[];
  /** Links to absolute addresses get `target="_blank"` and `rel` gains `noopener noreferrer`. Default `false`. */
  linksNewTab?: boolean;
  /**
   * An http(s) base URL: absolute http(s) image addresses become
   * `BASE/HEX(HMAC-SHA1(key, url))/HEX(url)`. Needs `imageProxyKey`.
   */
  imageProxy?: string;
  /** The image proxy's secret key; never shown in an error message. */
  imageProxyKey?: string;
  /**
   * The URL schemes links and images may use, space-separated or as an array;
   * `javascript`, `vbscript`, `data` and `file` are refused. Default `"http https mailto"`.
   */
  urlSchemes?: string | readonly string[];
}

/**
 * Converts one Markdown document to a sanitized HTML fragment, exactly the
 * quorbel_markdown program's bytes, on the calling thread.
 *
 * A string gives a string (taken and given as UTF-8); bytes (a `Buffer` or
 * any `Uint8Array`) give a `Buffer` of the program's bytes for those bytes,
 * invalid UTF-8 and NUL bytes included.
 *
 * @throws TypeError for an input that is neither a string nor bytes, an
 *   unknown option or an option of the wrong type.
 * @throws RangeError for an option value the library refuses, or options
 *   that do not go together (`imageProxy` without `imageProxyKey`).
 */
export function render(input: string, options?: Options | null): string;
export function render(input: Uint8Array, options?: Options | null): Buffer;
export function render(input: string | Uint8Array, options?: Options | null): string | Buffer;

/**
 * `render` on libuv's thread pool, so the event loop keeps turning; any
 * number may be in flight (as many run at once as the pool has threads,
 * `UV_THREADPOOL_SIZE`, 4 by default). Bytes are copied when it is called,
 * so the caller may reuse its buffer at once. Never throws: every refusal
 * `render` would throw rejects the promise instead.
 */
export function renderAsync(input: string, options?: Options | null): Promise<string>;
export function renderAsync(input: Uint8Array, options?: Options | null): Promise<Buffer>;
export function renderAsync(input: string | Uint8Array, options?: Options | null): Promise<string | Buffer>;

/** The version of the quorbel_markdown library this package runs, "MAJOR.MINOR.PATCH". */
export const version: string;

